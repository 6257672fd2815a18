#include "backends/sdl/font_cache.h"

#include <SDL2/SDL_ttf.h>

#include <cstdio>

namespace su {

FontCache::~FontCache()
{
    for (auto& [key, e] : fonts_) {
        if (e.font != nullptr) {
            TTF_CloseFont(e.font);
        }
    }
}

TTF_Font* FontCache::get(const std::filesystem::path& file, int pixelSize, bool syntheticBold)
{
    Key key{file.string(), pixelSize, syntheticBold};
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        it->second.lastUsed = ++uses_;
        return it->second.font;
    }
    if (fonts_.size() >= maxOpen_) {
        auto oldest = fonts_.begin();
        for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
            if (it->second.lastUsed < oldest->second.lastUsed) {
                oldest = it;
            }
        }
        if (oldest->second.font != nullptr) {
            TTF_CloseFont(oldest->second.font);
        }
        fonts_.erase(oldest);
    }
    TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
    if (font == nullptr) {
        // Said once per file and size: the entry below remembers the failure.
        std::fprintf(stderr, "spanish-unit1: cannot open font %s: %s\n", file.c_str(),
                     TTF_GetError());
    } else {
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        if (syntheticBold) {
            TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        }
    }
    fonts_[key] = Entry{font, ++uses_};
    return font;
}

} // namespace su
