#pragma once

// Where the renderer's drawing goes: onto the renderer's target, nowhere (while textures
// are only being made), or into a digest of what would be drawn, which tells whether a
// layer kept from an earlier frame still shows the same.

#include <cstdint>

#include "backends/sdl/texture_cache.h"
#include "runtime/display.h"

struct SDL_Renderer;
struct SDL_Rect;

namespace su {

class Canvas {
public:
    enum class Mode { Draw, Nowhere, Digest };

    explicit Canvas(SDL_Renderer* renderer) : renderer_(renderer) {}

    // The texture as its colour and alpha modulation stand, from `src` (all of it when
    // null) into `dst`.
    void copy(const CachedTexture& texture, const SDL_Rect* src, const SDL_Rect& dst);
    // A rectangle of `colour` at `alpha` (0-255) of its own opacity.
    void fill(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst);

    void setMode(Mode mode) { mode_ = mode; }
    [[nodiscard]] Mode mode() const { return mode_; }
    // Starts a new digest and sends what follows into it.
    void startDigest();
    [[nodiscard]] std::uint64_t digest() const { return digest_; }
    // How many steps of drawing the digest holds.
    [[nodiscard]] int digestSteps() const { return steps_; }

private:
    void mix(std::uint64_t value);

    SDL_Renderer* renderer_;
    Mode mode_ = Mode::Draw;
    std::uint64_t digest_ = 0;
    int steps_ = 0;
};

} // namespace su
