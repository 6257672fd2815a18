#pragma once

// SDL2_ttf, loaded the first time a font is opened rather than when the program starts:
// it brings in FreeType, HarfBuzz and theirs (GLib, Graphite, Brotli, libpng, PCRE), which
// the drive mode needs only to check the course's fonts and which a window that finds its
// first frame's texts in the raster cache needs only to check the course's fonts. A
// program that does not link it also maps a dozen fewer libraries before main.
// When SDL2_ttf cannot be loaded, init() fails and says why on SDL's error; nothing else is
// reached then, since every other call needs a font that init() let open.

#include <SDL2/SDL_ttf.h>

namespace su::ttf {

// Loads SDL2_ttf when it is not loaded yet; true when it is there to use, false with the
// reason on SDL's error. Safe from any thread; the library stays loaded for the rest of
// the run.
bool load();

int init();
void quit();
TTF_Font* openFont(const char* file, int pointSize);
void closeFont(TTF_Font* font);
int fontHeight(const TTF_Font* font);
void setFontHinting(TTF_Font* font, int hinting);
int setFontSize(TTF_Font* font, int pointSize);
void setFontStyle(TTF_Font* font, int style);
int sizeUtf8(TTF_Font* font, const char* text, int* w, int* h);
SDL_Surface* renderUtf8Blended(TTF_Font* font, const char* text, SDL_Color fg);
// The version of the SDL2_ttf in use; 0.0.0 when it cannot be loaded.
SDL_version linkedVersion();

} // namespace su::ttf
