#include "backends/sdl/canvas.h"

#include <SDL2/SDL.h>

namespace su {

namespace {

constexpr std::uint64_t kDigestStart = 0xcbf29ce484222325ULL;

std::uint64_t packRect(const SDL_Rect& r)
{
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(r.x)) |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(r.y)) << 16 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(r.w)) << 32 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(r.h)) << 48;
}

} // namespace

void Canvas::startDigest()
{
    digest_ = kDigestStart;
    steps_ = 0;
    mode_ = Mode::Digest;
}

void Canvas::mix(std::uint64_t value)
{
    // Order matters, as it does on the screen: each step folds the digest so far in.
    digest_ = (digest_ ^ value) * 0x100000001b3ULL;
    digest_ ^= digest_ >> 29;
}

void Canvas::copy(const CachedTexture& texture, const SDL_Rect* src, const SDL_Rect& dst)
{
    switch (mode_) {
    case Mode::Draw:
        SDL_RenderCopy(renderer_, texture.texture, src, &dst);
        return;
    case Mode::Nowhere:
        return;
    case Mode::Digest: {
        Uint8 r = 0;
        Uint8 g = 0;
        Uint8 b = 0;
        Uint8 a = 0;
        SDL_GetTextureColorMod(texture.texture, &r, &g, &b);
        SDL_GetTextureAlphaMod(texture.texture, &a);
        ++steps_;
        mix(1);
        mix(texture.id);
        mix(src != nullptr ? packRect(*src) : ~0ULL);
        mix(packRect(dst));
        mix(static_cast<std::uint64_t>(r) | static_cast<std::uint64_t>(g) << 8 |
            static_cast<std::uint64_t>(b) << 16 | static_cast<std::uint64_t>(a) << 24);
        return;
    }
    }
}

void Canvas::fill(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst)
{
    const auto a = static_cast<std::uint8_t>(colour.a * alpha / 255);
    if (a == 0 || mode_ == Mode::Nowhere) {
        return;
    }
    if (mode_ == Mode::Digest) {
        ++steps_;
        mix(2);
        mix(packRect(dst));
        mix(static_cast<std::uint64_t>(colour.r) | static_cast<std::uint64_t>(colour.g) << 8 |
            static_cast<std::uint64_t>(colour.b) << 16 | static_cast<std::uint64_t>(a) << 24);
        return;
    }
    // An opaque fill replaces what is under it: nothing to blend.
    SDL_SetRenderDrawBlendMode(renderer_, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, a);
    SDL_RenderFillRect(renderer_, &dst);
}

} // namespace su
