#include "backends/sdl/canvas.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace su {

namespace {

constexpr int kBandHeight = 32;
constexpr int kBandMinArea = 8192; // smaller rectangles cost more in copies than they save
constexpr std::size_t kMostBands = 4;
constexpr int kFadedMinArea = 4096;     // below this, switching targets costs more than it saves
constexpr int kFadedMostArea = 1 << 18; // the scaled copy's memory stays a fraction of a frame's

} // namespace

Canvas::Canvas(SDL_Renderer* renderer) : renderer_(renderer)
{
    // SDL's software renderer blends a translucent fill pixel by pixel in plain C, but an
    // opaque texture at one opacity with MMX, about three times as fast: large translucent
    // rectangles there (the shade behind a message covers the whole window) are drawn as
    // strips of their colour. A GPU renderer draws either in no time.
    SDL_RendererInfo info{};
    bandFills_ = renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
                 info.name != nullptr && std::strcmp(info.name, "software") == 0;
}

Canvas::~Canvas()
{
    dropTextures();
}

void Canvas::dropTextures()
{
    for (const Band& band : bands_) {
        SDL_DestroyTexture(band.texture);
    }
    bands_.clear();
    nextBand_ = 0;
    if (faded_ != nullptr) {
        SDL_DestroyTexture(faded_);
        faded_ = nullptr;
    }
    fadedWidth_ = 0;
    fadedHeight_ = 0;
}

void Canvas::copy(const CachedTexture& texture, const SDL_Rect* src, const SDL_Rect& dst)
{
    if (mode_ == Mode::Draw && !(bandFills_ && copyFaded(texture.texture, src, dst))) {
        SDL_RenderCopy(renderer_, texture.texture, src, &dst);
    }
}

bool Canvas::copyFaded(SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect& dst)
{
    // SDL's software renderer blends a texture with an alpha channel at part of its opacity
    // pixel by pixel in plain C, and one at its own opacity with MMX. A texture drawn faded
    // (the splash as it goes, a screen coming in) is first copied with its alpha scaled
    // down, which is itself a plain copy, and then blended as it stands: the same pixels at
    // less than half the cost.
    std::uint8_t alpha = 255;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    Uint32 format = 0;
    int w = 0;
    int h = 0;
    if (SDL_GetTextureAlphaMod(texture, &alpha) != 0 || alpha == 255 || alpha == 0 ||
        SDL_GetTextureColorMod(texture, &r, &g, &b) != 0 || (r & g & b) != 255 ||
        SDL_GetTextureBlendMode(texture, &blend) != 0 || blend != SDL_BLENDMODE_BLEND ||
        SDL_QueryTexture(texture, &format, nullptr, &w, &h) != 0 ||
        format != SDL_PIXELFORMAT_ARGB8888 || SDL_GetRenderTarget(renderer_) != nullptr) {
        return false;
    }
    const SDL_Rect from = src != nullptr ? *src : SDL_Rect{0, 0, w, h};
    const int area = from.w * from.h;
    if (from.w <= 0 || from.h <= 0 || area < kFadedMinArea || area > kFadedMostArea) {
        return false;
    }
    if (from.w > fadedWidth_ || from.h > fadedHeight_) {
        if (faded_ != nullptr) {
            SDL_DestroyTexture(faded_);
        }
        fadedWidth_ = std::max(fadedWidth_, from.w);
        fadedHeight_ = std::max(fadedHeight_, from.h);
        faded_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   fadedWidth_, fadedHeight_);
        if (faded_ == nullptr) {
            fadedWidth_ = 0;
            fadedHeight_ = 0;
            return false;
        }
        SDL_SetTextureBlendMode(faded_, SDL_BLENDMODE_BLEND);
    }
    if (SDL_SetRenderTarget(renderer_, faded_) != 0) {
        return false;
    }
    // Without blending, the copy takes the texture's alpha times the opacity as its own.
    const SDL_Rect at{0, 0, from.w, from.h};
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, texture, &from, &at);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, faded_, &at, &dst);
    return true;
}

void Canvas::fill(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst)
{
    const auto a = static_cast<std::uint8_t>(colour.a * alpha / 255);
    if (a == 0 || mode_ != Mode::Draw) {
        return;
    }
    if (a < 255 && bandFills_ && dst.w > 0 && dst.h > 0 && dst.w * dst.h >= kBandMinArea &&
        blendBands(colour, a, dst)) {
        return;
    }
    // An opaque fill replaces what is under it: nothing to blend.
    SDL_SetRenderDrawBlendMode(renderer_, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, a);
    SDL_RenderFillRect(renderer_, &dst);
}

bool Canvas::blendBands(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst)
{
    const std::uint32_t rgb =
        (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | std::uint32_t{colour.b};
    auto band = std::find_if(bands_.begin(), bands_.end(),
                             [&](const Band& b) { return b.rgb == rgb && b.width >= dst.w; });
    if (band == bands_.end()) {
        Band made{rgb, std::max(dst.w, 1), nullptr};
        made.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STATIC, made.width, kBandHeight);
        if (made.texture == nullptr) {
            return false;
        }
        const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(made.width) * kBandHeight,
                                                0xff000000u | rgb);
        SDL_UpdateTexture(made.texture, nullptr, pixels.data(),
                          made.width * static_cast<int>(sizeof(std::uint32_t)));
        SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
        auto same =
            std::find_if(bands_.begin(), bands_.end(), [&](const Band& b) { return b.rgb == rgb; });
        if (same == bands_.end() && bands_.size() >= kMostBands) {
            same = bands_.begin() + static_cast<std::ptrdiff_t>(nextBand_);
            nextBand_ = (nextBand_ + 1) % kMostBands;
        }
        if (same == bands_.end()) {
            bands_.push_back(made);
            band = bands_.end() - 1;
        } else {
            SDL_DestroyTexture(same->texture); // too narrow, or the oldest of a full set
            *same = made;
            band = same;
        }
    }
    SDL_SetTextureAlphaMod(band->texture, alpha);
    for (int y = dst.y; y < dst.y + dst.h; y += kBandHeight) {
        const int rows = std::min(kBandHeight, dst.y + dst.h - y);
        const SDL_Rect from{0, 0, dst.w, rows};
        const SDL_Rect to{dst.x, y, dst.w, rows};
        SDL_RenderCopy(renderer_, band->texture, &from, &to);
    }
    return true;
}

} // namespace su
