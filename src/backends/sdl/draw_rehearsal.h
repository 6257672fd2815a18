#pragma once

// A rehearsal of the kinds of drawing the stage does, for a renderer that compiles its
// drawing code on first use. OpenGL in software (llvmpipe) compiles a program for each
// mix of what is drawn (a fill, a texture with or without an alpha channel), how it is
// blended and what it is drawn into, taking tens of milliseconds each the first time, and
// keeps them on disk for later launches. Rehearsed while the window is idle, a step at a
// time, they are ready before the splash's fade, the menu and the first lesson screen
// need them. Nothing rehearsed is shown: it is drawn into the back buffer, which the next
// frame clears, or into small textures of its own.

#include <cstddef>

struct SDL_Renderer;

namespace su {

// Waits until the renderer has drawn all it was given (by reading one pixel back), so
// that work done while idle is not left for the next frame to finish.
void finishDrawing(SDL_Renderer* renderer);

class DrawRehearsal {
public:
    // Nothing to rehearse for SDL's software renderer, which compiles nothing, nor in a
    // browser, which shows its canvas without a present, unless `always` asks for it (the
    // tests do, to see that a rehearsal leaves nothing behind).
    explicit DrawRehearsal(SDL_Renderer* renderer, bool always = false);

    // Whether the renderer makes drawing code on first use, so that rehearsing pays.
    [[nodiscard]] bool compiles() const { return compiles_; }
    // True while steps are left.
    [[nodiscard]] bool pending() const { return next_ < kSteps; }
    // Rehearses the next kind of drawing; the renderer makes what it needs for it there.
    void step();

private:
    static constexpr std::size_t kSteps = 4;
    SDL_Renderer* renderer_;
    bool compiles_ = false;
    std::size_t next_ = kSteps;
};

} // namespace su
