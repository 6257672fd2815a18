#include "backends/sdl/font_cache.h"

#include "backends/sdl/font_engine.h"

#include <algorithm>
#include <cstdio>

namespace su {

FontCache::~FontCache()
{
    for (auto& [key, e] : fonts_) {
        if (e.font != nullptr) {
            ttf::closeFont(e.font);
        }
    }
}

std::size_t FontCache::openFonts() const
{
    return static_cast<std::size_t>(std::count_if(
        fonts_.begin(), fonts_.end(), [](const auto& kv) { return kv.second.font != nullptr; }));
}

TTF_Font* FontCache::get(const std::filesystem::path& file, int pixelSize, bool syntheticBold)
{
    Key key{file.string(), syntheticBold};
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        TTF_Font* font = ttf::openFont(file.c_str(), pixelSize);
        if (font == nullptr) {
            // Said once per file: the entry below remembers the failure.
            std::fprintf(stderr, "spanish-unit1: cannot open font %s: %s\n", file.c_str(),
                         TTF_GetError());
        } else {
            ttf::setFontHinting(font, TTF_HINTING_LIGHT);
            if (syntheticBold) {
                ttf::setFontStyle(font, TTF_STYLE_BOLD);
            }
        }
        it = fonts_.emplace(std::move(key), Entry{font, pixelSize}).first;
    }
    Entry& e = it->second;
    if (e.font == nullptr) {
        return nullptr;
    }
    if (e.pixelSize != pixelSize) {
        // Setting another size drops the glyphs cached at the last one; the texts of a
        // screen are measured once and drawn once, so few glyphs are set twice.
        if (ttf::setFontSize(e.font, pixelSize) != 0) {
            std::fprintf(stderr, "spanish-unit1: cannot set font %s at %d px: %s\n", file.c_str(),
                         pixelSize, TTF_GetError());
            e.pixelSize = 0;
            return nullptr;
        }
        e.pixelSize = pixelSize;
    }
    return e.font;
}

} // namespace su
