#pragma once

// SDL_image, loaded the first time a picture is rasterised, read or written rather than
// when the program starts: it brings in the codecs of half a dozen image formats (TIFF,
// WebP, JPEG and theirs), which a start-up that finds its pictures in the raster cache
// never needs. Each call says why on SDL's error when SDL_image cannot be loaded. PNG
// files are written by libpng itself (on the web, by SDL_image), at its fastest level.

struct SDL_Surface;
struct SDL_RWops;

namespace su {

// An SVG document rasterised at w x h pixels (IMG_LoadSizedSVG_RW); `rw` stays open.
SDL_Surface* loadSizedSvg(SDL_RWops* rw, int w, int h);
// A picture file of any format SDL_image reads (IMG_Load).
SDL_Surface* loadImageFile(const char* file);
// Writes the surface as an RGBA PNG file; 0 when it did, -1 with SDL's error set.
int savePng(SDL_Surface* surface, const char* file);

} // namespace su
