#include "backends/sdl/canvas.h"

#include <SDL2/SDL.h>

namespace su {

void Canvas::copy(const CachedTexture& texture, const SDL_Rect* src, const SDL_Rect& dst)
{
    if (mode_ == Mode::Draw) {
        SDL_RenderCopy(renderer_, texture.texture, src, &dst);
    }
}

void Canvas::fill(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst)
{
    const auto a = static_cast<std::uint8_t>(colour.a * alpha / 255);
    if (a == 0 || mode_ != Mode::Draw) {
        return;
    }
    // An opaque fill replaces what is under it: nothing to blend.
    SDL_SetRenderDrawBlendMode(renderer_, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, a);
    SDL_RenderFillRect(renderer_, &dst);
}

} // namespace su
