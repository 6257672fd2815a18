// bench-frame-reference: what a display frame costs a bare SDL2 program, for reference beside
// the app's frames; it is not a floor (the floor, bench-floor, presents once and exits). It
// opens the window the floor opens, with the same hints and renderer choice, and draws N
// frames after its first (`--frames N`), one every 16 ms, each a clear and a present, then
// says how long the first and the median frame after it took. `--picture` adds one texture
// the size of the window, blended over the clear, to every frame, the first included: the
// least a frame that shows anything but a plain colour costs on that renderer.

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backends/sdl/display_setup.h"

namespace {

constexpr double kStageWidth = 480;
constexpr double kStageHeight = 800;
constexpr int kMostFrames = 100000;

double msSince(Uint64 start)
{
    return static_cast<double>(SDL_GetPerformanceCounter() - start) * 1e3 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// A texture of the window's size, half opaque, as the app's pictures and texts are made.
SDL_Texture* windowPicture(SDL_Renderer* renderer)
{
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        return nullptr;
    }
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t != nullptr) {
        const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0x80c08040U);
        SDL_UpdateTexture(t, nullptr, pixels.data(), w * static_cast<int>(sizeof(std::uint32_t)));
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }
    return t;
}

void drawFrame(SDL_Renderer* renderer, SDL_Texture* picture)
{
    SDL_SetRenderDrawColor(renderer, 0x1b, 0x23, 0x33, 255);
    SDL_RenderClear(renderer);
    if (picture != nullptr) {
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer);
}

// The frames after the first, as `--frames` asks: the first frame's time and the median's.
void measureFrames(SDL_Renderer* renderer, int frames, SDL_Texture* picture, double firstMs)
{
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        SDL_Delay(16);
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
        const Uint64 began = SDL_GetPerformanceCounter();
        drawFrame(renderer, picture);
        ms.push_back(msSince(began));
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    std::fprintf(stderr,
                 "bench-frame-reference: frames %s: first %.3f ms, median of %d after it %.3f ms\n",
                 picture != nullptr ? "with a picture" : "cleared", firstMs, frames, median);
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 0;
    bool withPicture = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--picture") == 0) {
            withPicture = true;
        } else {
            std::fprintf(stderr, "usage: bench-frame-reference [--frames N] [--picture]\n");
            return 2;
        }
    }
    if (frames < 0 || frames > kMostFrames) {
        std::fprintf(stderr, "bench-frame-reference: --frames takes 0 to %d\n", kMostFrames);
        return 2;
    }
    su::setDisplayHints();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench-frame-reference: %s\n", SDL_GetError());
        return 3;
    }
    const SDL_Point size = su::startingWindowSize(kStageWidth, kStageHeight);
    SDL_Window* window =
        SDL_CreateWindow("bench-frame-reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         size.x, size.y, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        std::fprintf(stderr, "bench-frame-reference: %s\n", SDL_GetError());
        SDL_Quit();
        return 3;
    }
    SDL_Renderer* renderer = su::createRendererForMachine(window);
    if (renderer == nullptr) {
        std::fprintf(stderr, "bench-frame-reference: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 3;
    }
    SDL_Texture* picture = withPicture ? windowPicture(renderer) : nullptr;
    const Uint64 firstBegan = SDL_GetPerformanceCounter();
    drawFrame(renderer, picture);
    const double firstMs = msSince(firstBegan);
    if (frames > 0) {
        measureFrames(renderer, frames, picture, firstMs);
    }
    if (picture != nullptr) {
        SDL_DestroyTexture(picture);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
