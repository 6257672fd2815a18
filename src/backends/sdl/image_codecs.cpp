#include "backends/sdl/image_codecs.h"

#include <SDL2/SDL.h>

#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
// There SDL_image comes with the app, linked in.
#include <SDL2/SDL_image.h>
#define SU_IMAGE_LINKED 1
#else
#include <dlfcn.h>

#include <mutex>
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
    SDL_Surface* (*loadSizedSvg)(SDL_RWops*, int, int) = nullptr;
    SDL_Surface* (*load)(const char*) = nullptr;
    int (*savePng)(SDL_Surface*, const char*) = nullptr;
    const char* problem = nullptr;
};

template <typename F> void find(void* library, const char* name, F& out, const char*& problem)
{
    out = reinterpret_cast<F>(dlsym(library, name));
    if (out == nullptr && problem == nullptr) {
        problem = "SDL_image lacks a function the app uses";
    }
}

// Loaded once and kept for the rest of the run.
const Codecs& codecs()
{
    static Codecs loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen(SU_SDL2_IMAGE_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            loaded.problem = "SDL_image (" SU_SDL2_IMAGE_SONAME ") cannot be loaded";
            return;
        }
        find(library, "IMG_LoadSizedSVG_RW", loaded.loadSizedSvg, loaded.problem);
        find(library, "IMG_Load", loaded.load, loaded.problem);
        find(library, "IMG_SavePNG", loaded.savePng, loaded.problem);
    });
    if (loaded.problem != nullptr) {
        SDL_SetError("%s", loaded.problem);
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

int savePng(SDL_Surface* surface, const char* file)
{
    const Codecs& c = codecs();
    return c.savePng != nullptr ? c.savePng(surface, file) : -1;
}

#endif

} // namespace su
