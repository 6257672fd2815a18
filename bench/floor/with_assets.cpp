// bench-floor-assets: the start-up floor as first measured, kept for comparison. Beyond a
// bare window it starts audio, opens one font and draws one line, loads one PNG, opens the
// mixer and loads one WAV (none of which the app does before its first frame), takes SDL's
// first accelerated renderer, presents one frame, says when on standard error, and exits.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>

#include <cstdio>

#include "process_clock.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 800;
constexpr int kFontSize = 24;

SDL_Texture* textureOf(SDL_Renderer* renderer, SDL_Surface* surface)
{
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    return texture;
}

void copyAt(SDL_Renderer* renderer, SDL_Texture* texture, int x, int y)
{
    int w = 0;
    int h = 0;
    if (texture != nullptr && SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) == 0) {
        const SDL_Rect dst{x, y, w, h};
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
    }
}

} // namespace

int main(int, char**)
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "bench-floor-assets: %s\n", SDL_GetError());
        return 3;
    }
    SDL_Window* window = SDL_CreateWindow("bench-floor", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    if (window == nullptr) {
        std::fprintf(stderr, "bench-floor-assets: %s\n", SDL_GetError());
        SDL_Quit();
        return 3;
    }
    // The same choice of renderer as the app's window makes.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }

    TTF_Init();
    TTF_Font* font = TTF_OpenFont(SU_FLOOR_FONT, kFontSize);
    SDL_Texture* line =
        font != nullptr ? textureOf(renderer, TTF_RenderUTF8_Blended(font, "¡Hola!",
                                                                     SDL_Color{255, 255, 255, 255}))
                        : nullptr;
    SDL_Texture* picture = textureOf(renderer, IMG_Load(SU_FLOOR_PICTURE));

    // Like the app, the floor goes on silently when there is no audio device.
    const bool audio = Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    Mix_Chunk* sound = audio ? Mix_LoadWAV(SU_FLOOR_SOUND) : nullptr;

    if (line == nullptr || picture == nullptr || (audio && sound == nullptr)) {
        std::fprintf(stderr, "bench-floor-assets: an asset did not load: %s\n", SDL_GetError());
    }

    SDL_SetRenderDrawColor(renderer, 0x1b, 0x23, 0x33, 255);
    SDL_RenderClear(renderer);
    copyAt(renderer, line, 40, 40);
    copyAt(renderer, picture, 40, 100);
    SDL_RenderPresent(renderer);
    su::reportFirstPresent("bench-floor-assets");

    if (sound != nullptr) {
        Mix_FreeChunk(sound);
    }
    if (audio) {
        Mix_CloseAudio();
    }
    SDL_DestroyTexture(picture);
    SDL_DestroyTexture(line);
    if (font != nullptr) {
        TTF_CloseFont(font);
    }
    TTF_Quit();
    IMG_Quit();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
