#include "backends/sdl/image_codecs.h"

#include <SDL2/SDL.h>

#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
// There SDL_image comes with the app, linked in.
#include <SDL2/SDL_image.h>
#define SU_IMAGE_LINKED 1
#else
#include "backends/sdl/shared_library.h"

#include <png.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#endif

#ifndef SU_SDL2_IMAGE_SONAME
#define SU_SDL2_IMAGE_SONAME "libSDL2_image-2.0.so.0"
#endif

namespace su {

#if defined(SU_IMAGE_LINKED)

SDL_Surface* loadSizedSvg(SDL_RWops* rw, int w, int h)
{
    return IMG_LoadSizedSVG_RW(rw, w, h);
}

SDL_Surface* loadImageFile(const char* file)
{
    return IMG_Load(file);
}

int savePng(SDL_Surface* surface, const char* file)
{
    return IMG_SavePNG(surface, file);
}

#else

namespace {

struct Codecs {
    Codecs()
    {
        library.require(loadSizedSvg, "IMG_LoadSizedSVG_RW");
        library.require(load, "IMG_Load");
    }

    SharedLibrary library{"SDL_image", SU_SDL2_IMAGE_SONAME};
    SDL_Surface* (*loadSizedSvg)(SDL_RWops*, int, int) = nullptr;
    SDL_Surface* (*load)(const char*) = nullptr;
};

// Loaded the first time it is asked for, from whichever thread, and kept for the rest of
// the run; while it cannot be used, each call says why on SDL's error.
const Codecs& codecs()
{
    static const Codecs loaded;
    if (!loaded.library.usable()) {
        SDL_SetError("%s", loaded.library.problem().c_str());
    }
    return loaded;
}

} // namespace

SDL_Surface* loadSizedSvg(SDL_RWops* rw, int w, int h)
{
    const Codecs& c = codecs();
    return c.loadSizedSvg != nullptr ? c.loadSizedSvg(rw, w, h) : nullptr;
}

SDL_Surface* loadImageFile(const char* file)
{
    const Codecs& c = codecs();
    return c.load != nullptr ? c.load(file) : nullptr;
}

namespace {

// libpng's errors end the write through a jump back to where it began, with SDL's error
// set; its warnings are not the learner's concern.
[[noreturn]] void pngFailed(png_structp png, png_const_charp message)
{
    SDL_SetError("PNG: %s", message);
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp)
{
}

// Writes `rgba` (RGBA32 rows) to `out`; no object with a destructor lives in this frame,
// which libpng may leave by a jump.
bool writeRgbaPng(const SDL_Surface* rgba, std::FILE* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        SDL_SetError("PNG: out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    // The fastest deflate with the filter that suits flat screens: a screenshot of the
    // stage is made in a few milliseconds instead of tens, at a somewhat larger file.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgba->w), static_cast<png_uint_32>(rgba->h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const auto* pixels = static_cast<const png_byte*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
        png_write_row(png, pixels + static_cast<std::ptrdiff_t>(y) * rgba->pitch);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

int savePng(SDL_Surface* surface, const char* file)
{
    SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba == nullptr) {
        return -1;
    }
    std::FILE* out = std::fopen(file, "wb");
    bool ok = out != nullptr;
    if (!ok) {
        SDL_SetError("cannot open %s: %s", file, std::strerror(errno));
    }
    if (ok && SDL_MUSTLOCK(rgba)) {
        ok = SDL_LockSurface(rgba) == 0;
    }
    if (ok) {
        ok = writeRgbaPng(rgba, out);
        if (SDL_MUSTLOCK(rgba)) {
            SDL_UnlockSurface(rgba);
        }
    }
    if (out != nullptr && std::fclose(out) != 0 && ok) {
        SDL_SetError("cannot write %s: %s", file, std::strerror(errno));
        ok = false;
    }
    if (rgba != surface) {
        SDL_FreeSurface(rgba);
    }
    return ok ? 0 : -1;
}

#endif

} // namespace su
