// bench-floor: a bare SDL2 program, the least any window of this app's kind does before its
// first frame. It starts SDL's video only, sets the app's hints, opens a window of the size
// the app opens at, makes the renderer the app would choose, clears and presents one frame,
// says when on standard error (and which renderer, chosen in how long), and exits. The
// app's start-up and memory are measured against it.

#include <SDL2/SDL.h>

#include <cstdio>

#include "backends/sdl/display_setup.h"
#include "process_clock.h"

namespace {

constexpr double kStageWidth = 480;
constexpr double kStageHeight = 800;

} // namespace

int main(int, char**)
{
    su::setDisplayHints();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench-floor: %s\n", SDL_GetError());
        return 3;
    }
    const SDL_Point size = su::startingWindowSize(kStageWidth, kStageHeight);
    SDL_Window* window =
        SDL_CreateWindow("bench-floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                         size.y, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        std::fprintf(stderr, "bench-floor: %s\n", SDL_GetError());
        SDL_Quit();
        return 3;
    }
    SDL_Renderer* renderer = su::createRendererForMachine(window);
    if (renderer == nullptr) {
        std::fprintf(stderr, "bench-floor: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 3;
    }
    SDL_SetRenderDrawColor(renderer, 0x1b, 0x23, 0x33, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    su::reportFirstPresent("bench-floor");

    // The cost of the renderer choice is timed only after the measured present, so that the
    // floor looks at the machine once before its first frame, as the app does.
    const Uint64 before = SDL_GetPerformanceCounter();
    const bool software = su::openGlIsSoftware(window);
    const double detectMs = static_cast<double>(SDL_GetPerformanceCounter() - before) * 1e3 /
                            static_cast<double>(SDL_GetPerformanceFrequency());

    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    std::fprintf(stderr, "bench-floor: renderer %s; OpenGL here is %s, found in %.3f ms\n",
                 info.name, software ? "software" : "on a graphics device", detectMs);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
