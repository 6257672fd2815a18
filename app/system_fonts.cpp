#include "system_fonts.h"

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <mutex>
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
    bool complete = true;
};

// Gives back what fontconfig made, through its own function for that.
template <typename T> struct Dropped {
    void (*destroy)(T*);
    void operator()(T* p) const { destroy(p); }
};

template <typename F> void find(void* library, const char* name, F& out, bool& complete)
{
    out = reinterpret_cast<F>(dlsym(library, name));
    complete = complete && out != nullptr;
}

// Loaded once and kept for the rest of the run; none when it cannot be loaded whole, and
// then no system font is found, as when fontconfig knows none.
const FontConfig* fontConfig()
{
    static FontConfig loaded;
    static const FontConfig* usable = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen(SU_FONTCONFIG_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return;
        }
        bool& ok = loaded.complete;
        find(library, "FcInitLoadConfigAndFonts", loaded.initLoadConfigAndFonts, ok);
        find(library, "FcConfigDestroy", loaded.configDestroy, ok);
        find(library, "FcPatternCreate", loaded.patternCreate, ok);
        find(library, "FcPatternDestroy", loaded.patternDestroy, ok);
        find(library, "FcObjectSetCreate", loaded.objectSetCreate, ok);
        find(library, "FcObjectSetAdd", loaded.objectSetAdd, ok);
        find(library, "FcObjectSetDestroy", loaded.objectSetDestroy, ok);
        find(library, "FcFontSetDestroy", loaded.fontSetDestroy, ok);
        find(library, "FcPatternAddString", loaded.patternAddString, ok);
        find(library, "FcPatternAddInteger", loaded.patternAddInteger, ok);
        find(library, "FcPatternAddBool", loaded.patternAddBool, ok);
        find(library, "FcFontList", loaded.fontList, ok);
        find(library, "FcPatternGetString", loaded.patternGetString, ok);
        if (ok) {
            usable = &loaded;
        }
    });
    return usable;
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

} // namespace su
