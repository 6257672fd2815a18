#pragma once

// The fade layer: what lies under a cover that fades over the whole stage, drawn once
// into a texture of its own and kept, with a digest of what it shows, while it shows the
// same. Each frame of the fade then only lays the cover's colour and this layer over it
// at the opacity left, instead of blending the whole stage anew. On SDL's software
// renderer the layer is kept as pixels instead, and each frame mixes them with the cover's
// colour and copies the mix, at a fraction of what blending the layer costs there.

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/display.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;

namespace su {

struct DeviceRect;

class FadeLayer {
public:
    explicit FadeLayer(SDL_Renderer* renderer);
    ~FadeLayer();
    FadeLayer(const FadeLayer&) = delete;
    FadeLayer& operator=(const FadeLayer&) = delete;

    // The place of the stage on the device, which the digest covers.
    struct Placement {
        double scale = 1;
        double offsetX = 0;
        double offsetY = 0;
    };

    // Brings the layer under `cover` up to date, `drawUnder` drawing what lies under it
    // into the renderer's target; false when there can be no such layer (nothing under
    // the cover, or no texture to draw into), and the frame is drawn as it stands.
    bool compose(const DisplayObject& root, const DisplayObject& cover, const Placement& at,
                 const std::function<void()>& drawUnder);
    // Lays the layer over the part of the output that `r` covers, at what a cover of
    // opacity `alpha` lets through.
    void lay(const DeviceRect& r, std::uint8_t alpha);
    // Draws an opaque cover of `colour` at opacity `alpha` over the layer, where `r` covers
    // the output, by mixing the two itself and copying the result without blending; false
    // when it keeps no pixels of the layer to mix (not on SDL's software renderer), and
    // the cover is then drawn and `lay` called as before.
    bool mixCover(const DeviceRect& r, const Color& colour, std::uint8_t alpha);
    // The cover the layer lies under, or null.
    [[nodiscard]] const DisplayObject* cover() const { return cover_; }
    void drop();

private:
    void keepPixels();
    // The part of the layer that `r` covers (empty, or of no width, when none).
    [[nodiscard]] SDL_Rect onLayer(const DeviceRect& r) const;
    bool makeMixed();

    SDL_Renderer* renderer_;
    SDL_Texture* layer_ = nullptr;
    // On SDL's software renderer: the layer's pixels, read back once it is composed, and a
    // texture of the frame's mix of them with the cover.
    bool software_ = false;
    std::vector<std::uint32_t> pixels_;
    SDL_Texture* mixed_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::uint64_t digest_ = 0;
    const DisplayObject* cover_ = nullptr;
};

} // namespace su
