#include "system_fonts.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <fontconfig/fontconfig.h>

namespace su {

namespace {

struct ConfigFree {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternFree {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetFree {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct FontSetFree {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

} // namespace

std::optional<std::string> findSystemFont(const std::string& family, bool bold)
{
    // A configuration of its own, dropped afterwards: the app asks twice, at start-up.
    const std::unique_ptr<FcConfig, ConfigFree> config(FcInitLoadConfigAndFonts());
    if (!config) {
        return std::nullopt;
    }
    // Exactly the family's upright face of normal width in that weight: a list, not a
    // match, since fontconfig's best match is some other family when this one is missing.
    const std::unique_ptr<FcPattern, PatternFree> pattern(FcPatternCreate());
    const std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_FILE, FC_FONTFORMAT, nullptr));
    if (!pattern || !objects) {
        return std::nullopt;
    }
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    const std::unique_ptr<FcFontSet, FontSetFree> fonts(
        FcFontList(config.get(), pattern.get(), objects.get()));
    if (!fonts) {
        return std::nullopt;
    }
    // TrueType files only (the text renderer's own format), and the same one on every
    // start when the system has several copies.
    std::vector<std::string> files;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch) {
            continue;
        }
        if (std::string(reinterpret_cast<const char*>(format)) == "TrueType") {
            files.emplace_back(reinterpret_cast<const char*>(file));
        }
    }
    if (files.empty()) {
        return std::nullopt;
    }
    return *std::min_element(files.begin(), files.end());
}

} // namespace su
