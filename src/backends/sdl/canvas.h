#pragma once

// Where the renderer's drawing goes: onto the renderer's target, or nowhere while textures
// are only being made ahead of the frames that show them.

#include <cstdint>
#include <vector>

#include "backends/sdl/texture_cache.h"
#include "runtime/display.h"

struct SDL_Renderer;
struct SDL_Rect;
struct SDL_Texture;

namespace su {

class Canvas {
public:
    enum class Mode { Draw, Nowhere };

    explicit Canvas(SDL_Renderer* renderer);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The texture from `src` (all of it when null) into `dst`, at `alpha` (0-255) of its
    // own opacity and each colour scaled by `tone` (255: as it is).
    void copy(const CachedTexture& texture, const SDL_Rect* src, const SDL_Rect& dst,
              std::uint8_t alpha, std::uint8_t tone = 255);
    // A rectangle of `colour` at `alpha` (0-255) of its own opacity.
    void fill(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst);

    void setMode(Mode mode) { mode_ = mode; }
    [[nodiscard]] Mode mode() const { return mode_; }

    // Lets go of the textures kept for drawing, as when the renderer has lost them.
    void dropTextures();

private:
    // A strip of one opaque colour, blended over large translucent rectangles.
    struct Band {
        std::uint32_t rgb = 0;
        int width = 0;
        SDL_Texture* texture = nullptr;
    };
    bool blendBands(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst);
    void dropBands();
    bool copyFaded(SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect& dst);

    SDL_Renderer* renderer_;
    Mode mode_ = Mode::Draw;
    // Drawing through SDL's software renderer, whose slow blends are taken another way.
    bool software_ = false;
    std::vector<Band> bands_;
    // Where a translucent texture drawn at part of its opacity is first copied with its
    // alpha scaled down.
    SDL_Texture* faded_ = nullptr;
};

} // namespace su
