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
    // SDL's software renderer blends translucent fills, and textures drawn at part of
    // their opacity, pixel by pixel in plain C; both are drawn another way there (see
    // blendBands and copyFaded). A GPU renderer draws either in no time.
    SDL_RendererInfo info{};
    software_ = renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
                info.name != nullptr && std::strcmp(info.name, "software") == 0;
}

Canvas::~Canvas()
{
    dropTextures();
}

void Canvas::dropBands()
{
    for (const Band& band : bands_) {
        SDL_DestroyTexture(band.texture);
    }
    bands_.clear();
}

void Canvas::dropTextures()
{
    dropBands();
    if (faded_ != nullptr) {
        SDL_DestroyTexture(faded_);
        faded_ = nullptr;
    }
}

void Canvas::copy(const CachedTexture& texture, const SDL_Rect* src, const SDL_Rect& dst,
                  std::uint8_t alpha, std::uint8_t tone)
{
    if (mode_ != Mode::Draw || texture.texture == nullptr) {
        return;
    }
    SDL_SetTextureColorMod(texture.texture, tone, tone, tone);
    SDL_SetTextureAlphaMod(texture.texture, alpha);
    const bool faded = software_ && tone == 255 && alpha > 0 && alpha < 255 &&
                       copyFaded(texture.texture, src, dst);
    if (!faded) {
        SDL_RenderCopy(renderer_, texture.texture, src, &dst);
    }
}

bool Canvas::copyFaded(SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect& dst)
{
    // SDL's software renderer blends a texture with an alpha channel at part of its opacity
    // pixel by pixel in plain C, and one at its own opacity with MMX. A texture drawn faded
    // (the splash as it goes, a screen coming in) is first copied with its alpha scaled
    // down, which is itself a plain copy, and then blended as it stands: the same pixels at
    // less than half the cost. Only a texture of the cache's own kind: straight alpha, blended.
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    Uint32 format = 0;
    int w = 0;
    int h = 0;
    if (SDL_GetTextureBlendMode(texture, &blend) != 0 || blend != SDL_BLENDMODE_BLEND ||
        SDL_QueryTexture(texture, &format, nullptr, &w, &h) != 0 ||
        format != SDL_PIXELFORMAT_ARGB8888 || SDL_GetRenderTarget(renderer_) != nullptr) {
        return false;
    }
    const SDL_Rect from = src != nullptr ? *src : SDL_Rect{0, 0, w, h};
    const int area = from.w * from.h;
    if (from.w <= 0 || from.h <= 0 || area < kFadedMinArea || area > kFadedMostArea) {
        return false;
    }
    int keptW = 0;
    int keptH = 0;
    if (faded_ != nullptr) {
        SDL_QueryTexture(faded_, nullptr, nullptr, &keptW, &keptH);
    }
    if (from.w > keptW || from.h > keptH) {
        if (faded_ != nullptr) {
            SDL_DestroyTexture(faded_);
        }
        faded_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   std::max(keptW, from.w), std::max(keptH, from.h));
        if (faded_ == nullptr) {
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
    if (a < 255 && software_ && dst.w > 0 && dst.h > 0 && dst.w * dst.h >= kBandMinArea &&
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
        // A narrower band of the colour gives way to the new one; past a few colours the
        // set starts afresh.
        const auto narrower =
            std::find_if(bands_.begin(), bands_.end(), [&](const Band& b) { return b.rgb == rgb; });
        if (narrower != bands_.end()) {
            SDL_DestroyTexture(narrower->texture);
            bands_.erase(narrower);
        } else if (bands_.size() >= kMostBands) {
            dropBands();
        }
        bands_.push_back(made);
        band = bands_.end() - 1;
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
