#pragma once

// The fade layer: what lies under a cover that fades over the whole stage, drawn once
// into a texture of its own and kept, with a digest of what it shows, while it shows the
// same. Each frame of the fade then only lays the cover's colour and this layer over it
// at the opacity left, instead of blending the whole stage anew.

#include <cstdint>
#include <functional>

#include "runtime/display.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace su {

struct DeviceRect;

class FadeLayer {
public:
    explicit FadeLayer(SDL_Renderer* renderer) : renderer_(renderer) {}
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
    // The cover the layer lies under, or null.
    [[nodiscard]] const DisplayObject* cover() const { return cover_; }
    void drop();

private:
    SDL_Renderer* renderer_;
    SDL_Texture* layer_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::uint64_t digest_ = 0;
    const DisplayObject* cover_ = nullptr;
};

} // namespace su
