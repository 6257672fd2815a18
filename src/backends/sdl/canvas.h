#pragma once

// Where the renderer's drawing goes: onto the renderer's target, or nowhere while textures
// are only being made ahead of the frames that show them.

#include <cstdint>

#include "backends/sdl/texture_cache.h"
#include "runtime/display.h"

struct SDL_Renderer;
struct SDL_Rect;

namespace su {

class Canvas {
public:
    enum class Mode { Draw, Nowhere };

    explicit Canvas(SDL_Renderer* renderer) : renderer_(renderer) {}

    // The texture as its colour and alpha modulation stand, from `src` (all of it when
    // null) into `dst`.
    void copy(const CachedTexture& texture, const SDL_Rect* src, const SDL_Rect& dst);
    // A rectangle of `colour` at `alpha` (0-255) of its own opacity.
    void fill(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst);

    void setMode(Mode mode) { mode_ = mode; }
    [[nodiscard]] Mode mode() const { return mode_; }

private:
    SDL_Renderer* renderer_;
    Mode mode_ = Mode::Draw;
};

} // namespace su
