/*
 * Keeps a table of font files keyed by family and weight, and picks a substitute when the exact
 * pair is absent. Registering only records the asset name; resolve separately turns such a name
 * into a path. Two free functions test the course's fonts and the font engine, handing back a
 * reason on failure.
 */
#include "backends/sdl/sdl_text.h"

#include "backends/sdl/font_engine.h"
#include "backends/sdl/font_files.h"
#include "backends/sdl/sdl_library.h"

namespace su {

SdlText::SdlText() : ready_(ttf::init() == 0)
{
}

SdlText::~SdlText()
{
    // Only a successful init is paired with a quit.
    if (ready_) {
        ttf::quit();
    }
}

bool courseFontsOpen(const CourseContent& content, std::string& error)
{
    for (const auto& file : {content.fontRegular, content.fontBold}) {
        if (std::string why; !fontFileOpens(file, why)) {
            error = file + ": is not a font that can be used (" + why + ")";
            return false;
        }
    }
    return true;
}

bool fontEngineLoads(std::string& error)
{
    // SDL2_ttf needs SDL2 under it: a missing SDL2 is named as such.
    if (!sdl::loadLibrary(&error)) {
        return false;
    }
    if (!ttf::load()) {
        error = std::string("the font engine cannot be used: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool SdlText::registerFont(const std::string& family, bool bold, const std::string& asset)
{
    if (family.empty() || asset.empty()) {
        return false;
    }
    // Registering the same family and weight again replaces the earlier file.
    files_[{family, bold}] = asset;
    return true;
}

std::optional<SdlText::FontFile> SdlText::inFamily(const std::string& family, bool bold) const
{
    if (auto it = files_.find({family, bold}); it != files_.end()) {
        return FontFile{it->second, false};
    }
    // The substitution runs one way: a regular request to a bold-only family finds nothing here.
    if (bold) {
        if (auto it = files_.find({family, false}); it != files_.end()) {
            return FontFile{it->second, true};
        }
    }
    return std::nullopt;
}

std::optional<SdlText::FontFile> SdlText::fontFor(const std::string& family, bool bold) const
{
    if (auto f = inFamily(family, bold)) {
        return f;
    }
    if (auto f = inFamily("Verdana", bold)) {
        return f;
    }
    // The map is sorted, so the alphabetically first family with this weight wins.
    for (const auto& [key, asset] : files_) {
        if (key.second == bold) {
            return FontFile{asset, false};
        }
    }
    // No file has the wanted weight now, so a bold request gets a regular face marked for
    // emboldening.
    if (!files_.empty()) {
        return FontFile{files_.begin()->second, bold && !files_.begin()->first.second};
    }
    return std::nullopt;
}

std::filesystem::path SdlText::resolve(const std::filesystem::path& contentDir,
                                       const std::string& asset)
{
    const std::filesystem::path p(asset);
    if (p.is_absolute()) {
        return p;
    }
    std::error_code ec;
    // With the error code, a failed check counts as absent instead of throwing.
    if (std::filesystem::exists(contentDir / p, ec)) {
        return contentDir / p;
    }
    return contentDir / "fonts" / p;
}

} // namespace su
