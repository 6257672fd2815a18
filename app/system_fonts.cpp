#include "system_fonts.h"

#include "backends/sdl/shared_library.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <fontconfig/fontconfig.h>

#ifndef SU_FONTCONFIG_SONAME
#define SU_FONTCONFIG_SONAME "libfontconfig.so.1"
#endif

namespace su {

namespace {

// fontconfig, loaded the first time a font is looked for rather than when the program
// starts: a content folder that ships its fonts never needs it, and an installed copy
// needs it only while the course is read.
struct FontConfig {
    FontConfig()
    {
        library.require(initLoadConfigAndFonts, "FcInitLoadConfigAndFonts");
        library.require(configDestroy, "FcConfigDestroy");
        library.require(patternCreate, "FcPatternCreate");
        library.require(patternDestroy, "FcPatternDestroy");
        library.require(objectSetCreate, "FcObjectSetCreate");
        library.require(objectSetAdd, "FcObjectSetAdd");
        library.require(objectSetDestroy, "FcObjectSetDestroy");
        library.require(fontSetDestroy, "FcFontSetDestroy");
        library.require(patternAddString, "FcPatternAddString");
        library.require(patternAddInteger, "FcPatternAddInteger");
        library.require(patternAddBool, "FcPatternAddBool");
        library.require(fontList, "FcFontList");
        library.require(patternGetString, "FcPatternGetString");
    }

    SharedLibrary library{"fontconfig", SU_FONTCONFIG_SONAME};
    FcConfig* (*initLoadConfigAndFonts)() = nullptr;
    void (*configDestroy)(FcConfig*) = nullptr;
    FcPattern* (*patternCreate)() = nullptr;
    void (*patternDestroy)(FcPattern*) = nullptr;
    FcObjectSet* (*objectSetCreate)() = nullptr;
    FcBool (*objectSetAdd)(FcObjectSet*, const char*) = nullptr;
    void (*objectSetDestroy)(FcObjectSet*) = nullptr;
    void (*fontSetDestroy)(FcFontSet*) = nullptr;
    FcBool (*patternAddString)(FcPattern*, const char*, const FcChar8*) = nullptr;
    FcBool (*patternAddInteger)(FcPattern*, const char*, int) = nullptr;
    FcBool (*patternAddBool)(FcPattern*, const char*, FcBool) = nullptr;
    FcFontSet* (*fontList)(FcConfig*, FcPattern*, FcObjectSet*) = nullptr;
    FcResult (*patternGetString)(const FcPattern*, const char*, int, FcChar8**) = nullptr;
};

// Gives back what fontconfig made, through its own function for that.
template <typename T> struct Dropped {
    void (*destroy)(T*);
    void operator()(T* p) const { destroy(p); }
};

// Loaded once, from whichever thread asks first, and kept for the rest of the run; none
// when it cannot be loaded whole, and then no system font is found, as when fontconfig
// knows none.
const FontConfig* fontConfig()
{
    static const FontConfig loaded;
    return loaded.library.usable() ? &loaded : nullptr;
}

} // namespace

struct SystemFonts::Config {
    explicit Config(const FontConfig& f) : fc(f), config(f.initLoadConfigAndFonts()) {}
    ~Config()
    {
        if (config != nullptr) {
            fc.configDestroy(config);
        }
    }
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    const FontConfig& fc;
    FcConfig* config;
};

SystemFonts::SystemFonts() = default;
SystemFonts::~SystemFonts() = default;

std::optional<std::string> SystemFonts::find(const std::string& family, bool bold)
{
    if (!tried_) {
        tried_ = true;
        if (const FontConfig* loaded = fontConfig()) {
            config_ = std::make_unique<Config>(*loaded);
        }
    }
    if (!config_ || config_->config == nullptr) {
        return std::nullopt;
    }
    const FontConfig* fc = &config_->fc;
    // Exactly the family's upright face of normal width in that weight: a list, not a
    // match, since fontconfig's best match is some other family when this one is missing.
    const std::unique_ptr<FcPattern, Dropped<FcPattern>> pattern(
        fc->patternCreate(), Dropped<FcPattern>{fc->patternDestroy});
    const std::unique_ptr<FcObjectSet, Dropped<FcObjectSet>> objects(
        fc->objectSetCreate(), Dropped<FcObjectSet>{fc->objectSetDestroy});
    if (!pattern || !objects || !fc->objectSetAdd(objects.get(), FC_FILE) ||
        !fc->objectSetAdd(objects.get(), FC_FONTFORMAT)) {
        return std::nullopt;
    }
    fc->patternAddString(pattern.get(), FC_FAMILY,
                         reinterpret_cast<const FcChar8*>(family.c_str()));
    fc->patternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc->patternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    fc->patternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    fc->patternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    const std::unique_ptr<FcFontSet, Dropped<FcFontSet>> fonts(
        fc->fontList(config_->config, pattern.get(), objects.get()),
        Dropped<FcFontSet>{fc->fontSetDestroy});
    if (!fonts) {
        return std::nullopt;
    }
    // TrueType files only (the text renderer's own format), and the same one on every
    // start when the system has several copies.
    std::vector<std::string> files;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        if (fc->patternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            fc->patternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch) {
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

SystemFontFinder SystemFonts::finder()
{
    return [this](const std::string& family, bool bold) { return find(family, bold); };
}

} // namespace su
