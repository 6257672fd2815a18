#include "backends/sdl/sdl_text.h"

#include "backends/sdl/font_engine.h"

namespace su {

SdlText::SdlText() : ready_(ttf::init() == 0)
{
}

SdlText::~SdlText()
{
    if (ready_) {
        ttf::quit();
    }
}

bool courseFontsOpen(const CourseContent& content, std::string& error)
{
    // A font engine that cannot be loaded would leave every screen without its texts.
    if (!ttf::load()) {
        error = std::string("the font engine cannot be used: ") + SDL_GetError();
        return false;
    }
    if (ttf::init() != 0) {
        return true; // without the font engine there is no text to draw either way
    }
    bool ok = true;
    for (const auto& file : {content.fontRegular, content.fontBold}) {
        TTF_Font* font = ttf::openFont(file.c_str(), 16);
        if (font == nullptr) {
            error = file + ": is not a font that can be used (" + TTF_GetError() + ")";
            ok = false;
            break;
        }
        ttf::closeFont(font);
    }
    ttf::quit();
    return ok;
}

bool SdlText::registerFont(const std::string& family, bool bold, const std::string& asset)
{
    if (family.empty() || asset.empty()) {
        return false;
    }
    files_[{family, bold}] = asset;
    return true;
}

std::optional<SdlText::FontFile> SdlText::inFamily(const std::string& family, bool bold) const
{
    if (auto it = files_.find({family, bold}); it != files_.end()) {
        return FontFile{it->second, false};
    }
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
    for (const auto& [key, asset] : files_) {
        if (key.second == bold) {
            return FontFile{asset, false};
        }
    }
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
    if (std::filesystem::exists(contentDir / p, ec)) {
        return contentDir / p;
    }
    return contentDir / "fonts" / p;
}

} // namespace su
