#include "backends/sdl/draw_rehearsal.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace su {

namespace {

// Pixels of the textures and targets of the rehearsal. The drawing code made differs with
// whether a texture's sides are powers of two: most of the stage's are not, a few are.
// Drawn at their own size (as texts and pictures are) and stretched.
constexpr int kSide = 64;
constexpr int kOddWidth = 67;
constexpr int kOddHeight = 37;

// A small texture of `format`, half opaque, as the texture cache makes them from surfaces.
SDL_Texture* sample(SDL_Renderer* renderer, Uint32 format, int w = kOddWidth, int h = kOddHeight)
{
    SDL_Texture* t = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t != nullptr) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0x80c08040U);
        SDL_UpdateTexture(t, nullptr, pixels.data(), w * static_cast<int>(sizeof(std::uint32_t)));
    }
    return t;
}

// The draws the stage makes into whatever the renderer now draws into: an opaque clear
// and fills, blended fills, and textures with and without alpha at their own size and
// stretched, blended at part of their opacity and tinted, or copied without blending.
void drawEachKind(SDL_Renderer* renderer, SDL_Texture* const* textures, std::size_t count)
{
    const SDL_Rect small{1, 1, 5, 3};
    SDL_SetRenderDrawColor(renderer, 0x1b, 0x23, 0x33, 0xff);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(renderer, &small);
    SDL_RenderFillRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0xff, 0xff, 0xff, 0x80);
    SDL_RenderFillRect(renderer, &small);
    SDL_RenderFillRect(renderer, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        SDL_Texture* t = textures[i];
        if (t == nullptr) {
            continue;
        }
        SDL_Rect own{3, 2, 0, 0};
        SDL_QueryTexture(t, nullptr, nullptr, &own.w, &own.h);
        for (const SDL_Rect* to : std::array<const SDL_Rect*, 2>{&own, nullptr}) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_RenderCopy(renderer, t, nullptr, to);
            SDL_SetTextureAlphaMod(t, 0x80);
            SDL_RenderCopy(renderer, t, nullptr, to);
            SDL_SetTextureColorMod(t, 0x80, 0x80, 0x80);
            SDL_RenderCopy(renderer, t, nullptr, to);
            SDL_SetTextureAlphaMod(t, 0xff);
            SDL_SetTextureColorMod(t, 0xff, 0xff, 0xff);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer, t, nullptr, to);
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }
}

} // namespace

void finishDrawing(SDL_Renderer* renderer)
{
    const SDL_Rect one{0, 0, 1, 1};
    std::uint32_t pixel = 0;
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, sizeof pixel);
}

DrawRehearsal::DrawRehearsal(SDL_Renderer* renderer, bool always) : renderer_(renderer)
{
#ifdef __EMSCRIPTEN__
    // In a browser the page shows whatever was drawn into its canvas as soon as the app
    // yields, with or without a present: a rehearsal there would flash the screens ahead.
    // WebGL compiles its drawing code in the browser, out of the app's hands.
    if (!always) {
        return;
    }
#endif
    SDL_RendererInfo info{};
    if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr &&
        (always || std::strcmp(info.name, "software") != 0)) {
        compiles_ = true;
        next_ = 0;
    }
}

void DrawRehearsal::step()
{
    if (!pending()) {
        return;
    }
    const std::size_t which = next_++;
    // What the stage draws from: textures made from pictures and texts (with alpha), and
    // the opaque layer kept under a fading cover.
    std::array<SDL_Texture*, 4> textures{sample(renderer_, SDL_PIXELFORMAT_ARGB8888),
                                         sample(renderer_, SDL_PIXELFORMAT_ABGR8888),
                                         sample(renderer_, SDL_PIXELFORMAT_RGB888),
                                         sample(renderer_, SDL_PIXELFORMAT_ARGB8888, kSide, kSide)};
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    Uint8 a = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawColor(renderer_, &r, &g, &b, &a);
    SDL_GetRenderDrawBlendMode(renderer_, &blend);
    // Into the window's back buffer, a step for plain drawing and one for textures; then
    // into the opaque layer a fade keeps, and into a target with an alpha channel.
    switch (which) {
    case 0:
        drawEachKind(renderer_, nullptr, 0);
        break;
    case 1:
        drawEachKind(renderer_, textures.data(), textures.size());
        break;
    default: {
        const Uint32 format = which == 2 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
        if (SDL_Texture* target =
                SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, kSide, kSide)) {
            if (SDL_SetRenderTarget(renderer_, target) == 0) {
                drawEachKind(renderer_, textures.data(), textures.size());
                SDL_SetRenderTarget(renderer_, nullptr);
                // The layer itself, laid over the window at part of its opacity.
                const SDL_Rect own{0, 0, kOddWidth, kOddHeight};
                SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
                for (const Uint8 alpha : {Uint8{0x80}, Uint8{0xff}}) {
                    SDL_SetTextureAlphaMod(target, alpha);
                    SDL_RenderCopy(renderer_, target, &own, &own);
                    SDL_RenderCopy(renderer_, target, nullptr, nullptr);
                }
            }
            finishDrawing(renderer_);
            SDL_DestroyTexture(target);
        }
        break;
    }
    }
    finishDrawing(renderer_);
    for (SDL_Texture* t : textures) {
        if (t != nullptr) {
            SDL_DestroyTexture(t);
        }
    }
    SDL_SetRenderDrawColor(renderer_, r, g, b, a);
    SDL_SetRenderDrawBlendMode(renderer_, blend);
}

} // namespace su
