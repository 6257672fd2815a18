#include "backends/sdl/offscreen.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "backends/sdl/renderer.h"

namespace su {

namespace {

bool fail(std::string* error, const std::string& what)
{
    if (error != nullptr) {
        *error = what + ": " + SDL_GetError();
    }
    return false;
}

// Draws the stage into a fresh software surface and hands it to `use`.
bool withStageSurface(DisplayObject& root, const SdlText& fonts,
                      const std::filesystem::path& contentDir, double scale, std::string* error,
                      const std::function<bool(SDL_Surface*)>& use)
{
    if (!(scale > 0) || scale > 16) {
        if (error != nullptr) {
            *error = "scale out of range";
        }
        return false;
    }
    // The font engine counts its users, so this holds it for the drawing whoever else does.
    if (TTF_Init() != 0) {
        return fail(error, "font engine");
    }
    const int w = static_cast<int>(std::ceil(kStageWidth * scale));
    const int h = static_cast<int>(std::ceil(kStageHeight * scale));
    bool ok = false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (surface == nullptr) {
        fail(error, "surface");
    } else if (sdl == nullptr) {
        fail(error, "software renderer");
    } else {
        {
            StageRenderer stage(sdl, fonts, contentDir);
            stage.setTransform(scale, 0, 0);
            SDL_SetRenderDrawColor(sdl, kStageBackground.r, kStageBackground.g, kStageBackground.b,
                                   255);
            SDL_RenderClear(sdl);
            stage.draw(root);
            SDL_RenderFlush(sdl);
        }
        ok = use(surface);
    }
    if (sdl != nullptr) {
        SDL_DestroyRenderer(sdl);
    }
    if (surface != nullptr) {
        SDL_FreeSurface(surface);
    }
    TTF_Quit();
    return ok;
}

} // namespace

bool renderStageToSurface(DisplayObject& root, const SdlText& fonts,
                          const std::filesystem::path& contentDir, StagePixels& out, double scale,
                          std::string* error)
{
    return withStageSurface(root, fonts, contentDir, scale, error, [&](SDL_Surface* s) {
        out.width = s->w;
        out.height = s->h;
        out.argb.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y) {
            std::memcpy(&out.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w)],
                        static_cast<const std::uint8_t*>(s->pixels) +
                            static_cast<std::ptrdiff_t>(y) * s->pitch,
                        static_cast<std::size_t>(s->w) * 4);
        }
        SDL_UnlockSurface(s);
        return true;
    });
}

bool renderStageToPng(DisplayObject& root, const SdlText& fonts,
                      const std::filesystem::path& contentDir, const std::filesystem::path& out,
                      double scale, std::string* error)
{
    return withStageSurface(root, fonts, contentDir, scale, error, [&](SDL_Surface* s) {
        if (IMG_SavePNG(s, out.c_str()) != 0) {
            return fail(error, "cannot write " + out.string());
        }
        return true;
    });
}

} // namespace su
