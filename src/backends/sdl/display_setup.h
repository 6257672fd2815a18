#pragma once

// What the window sets up before it draws anything: SDL's hints, the size it opens at and
// the renderer that suits the machine. The start-up floor in bench/ makes the same choices
// from this file, so that the app is measured against a bare program that opens the same
// window.

#include <SDL2/SDL.h>

namespace su {

// The hints the window wants before SDL's video starts.
void setDisplayHints();

// The window's size at the start: the stage scaled to a share of the display's usable
// area, or the stage's own size when the display does not say.
SDL_Point startingWindowSize(double stageWidth, double stageHeight);

// Whether OpenGL on this machine is drawn by the processor (llvmpipe, softpipe, swrast):
// asked for in the environment, no graphics device to draw with, or an X server that
// offers no direct rendering (Xvfb, Xvnc). Cheap: a few file checks and, on X11, a look
// at the server's extensions, no GL context.
bool openGlIsSoftware(SDL_Window* window);

// Whether `renderer` is SDL's software one, which draws with the processor into the
// window's pixels (false when it cannot be told).
bool isSoftwareRenderer(SDL_Renderer* renderer);

// The renderer for the window. SDL_RENDER_DRIVER (or its hint) chooses when set; otherwise
// SDL's software renderer where OpenGL would be software too (it draws straight into the
// window's shared image, with one thread and no GL set-up), and SDL's first accelerated
// renderer on a graphics device. Falls back to the software renderer; null when none.
SDL_Renderer* createRendererForMachine(SDL_Window* window);

} // namespace su
