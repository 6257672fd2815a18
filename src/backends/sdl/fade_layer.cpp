#include "backends/sdl/fade_layer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "backends/sdl/display_setup.h"
#include "backends/sdl/renderer.h"
#include "backends/sdl/stage_walk.h"
#include "backends/sdl/text_painter.h"

namespace su {

namespace {

class Digest {
public:
    void add(std::uint64_t value)
    {
        value_ = (value_ ^ value) * 0x100000001b3ULL;
        value_ ^= value_ >> 29;
    }
    void add(double value) { add(static_cast<std::uint64_t>(std::llround(value * 1024))); }
    void add(const std::string& text)
    {
        add(static_cast<std::uint64_t>(std::hash<std::string>{}(text)));
    }
    void add(const Color& c)
    {
        add(static_cast<std::uint64_t>(c.r) | static_cast<std::uint64_t>(c.g) << 8 |
            static_cast<std::uint64_t>(c.b) << 16 | static_cast<std::uint64_t>(c.a) << 24);
    }
    void add(const std::optional<Color>& c)
    {
        add(static_cast<std::uint64_t>(c.has_value()));
        if (c) {
            add(*c);
        }
    }
    void add(const TextFormat& f)
    {
        add(f.font);
        add(static_cast<std::uint64_t>(f.size) << 2 | static_cast<std::uint64_t>(f.bold) << 1);
        add(f.color);
        add(static_cast<std::uint64_t>(f.align));
    }
    void add(const Look& look)
    {
        add(look.fill);
        add(look.pressedFill);
        add(look.stroke);
        add(look.strokeWidth);
        add(look.radius);
        add(look.image);
        add(look.imagePadding);
        add(look.imageSide);
        add(look.imageSize);
        for (const Paragraph& p : look.paragraphs) {
            add(p.text);
            add(static_cast<std::uint64_t>(p.size) << 1 | static_cast<std::uint64_t>(p.bold));
            add(p.color);
        }
        add(static_cast<std::uint64_t>(look.align) << 4 | static_cast<std::uint64_t>(look.valign));
        add(look.textPadding);
        add(look.lineSpacing);
    }
    [[nodiscard]] std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

} // namespace

namespace {

// What the objects drawn before the cover show, as drawing would see them: where they
// stand on the device, how opaque, and all that decides their look. Objects that paint
// nothing of their own (the clips that hold the cover, whose opacity is fading) count only
// through their children. Far cheaper than drawing, so it is worked out each frame.
class DigestPass final : public StagePass {
public:
    DigestPass(const DisplayObject& cover, Digest& d) : cover_(cover), d_(d) {}
    Walk visit(const DisplayObject& node, const Placed& at) override
    {
        if (&node == &cover_) {
            return Walk::End;
        }
        const Look* look = node.look.get();
        const bool paints =
            (look != nullptr && (look->fill || (look->stroke && look->strokeWidth > 0) ||
                                 !look->image.empty() || !look->paragraphs.empty())) ||
            node.type == NodeType::Checkbox || (node.type == NodeType::Text && !node.text.empty());
        if (paints) {
            ++painters;
            d_.add(static_cast<std::uint64_t>(node.type) << 8 | at.shown);
            d_.add(at.left);
            d_.add(at.top);
            d_.add(node.width);
            d_.add(node.height);
            d_.add(static_cast<std::uint64_t>(node.pressed) |
                   static_cast<std::uint64_t>(node.hovered) << 1 |
                   static_cast<std::uint64_t>(node.selected) << 2);
            d_.add(node.text);
            d_.add(node.format);
            d_.add(node.label);
            d_.add(node.labelFormat);
            if (node.look != nullptr) {
                d_.add(*node.look);
            }
        }
        return Walk::Into;
    }
    int painters = 0;

private:
    const DisplayObject& cover_;
    Digest& d_;
};

// Four pixels at a time, each byte widened to sixteen bits: enough for a byte times 256.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Wide16 = std::uint16_t __attribute__((vector_size(32)));

// One row of the mix: each channel is the layer's at what the cover lets through, k of
// 256, plus the cover's own at the rest, (layer * k + cover * (256 - k)) / 256, opaque.
// Written with the compiler's vector types, so that it is SIMD on every processor the
// app is built for and plain code where there is none.
void mixRow(const std::uint32_t* from, std::uint8_t* to, int count, std::uint32_t cover,
            std::uint32_t k)
{
    std::uint32_t covers[4] = {cover, cover, cover, cover};
    Bytes16 coverBytes;
    std::memcpy(&coverBytes, covers, sizeof coverBytes);
    const std::uint32_t opaque[4] = {0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u};
    Bytes16 alphaBytes;
    std::memcpy(&alphaBytes, opaque, sizeof alphaBytes);
    const auto rest = static_cast<std::uint16_t>(256u - k);
    const Wide16 coverPart = __builtin_convertvector(coverBytes, Wide16) * rest;
    const auto layerPart = static_cast<std::uint16_t>(k);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        Bytes16 in;
        std::memcpy(&in, from + x, sizeof in);
        const Wide16 mixed = (__builtin_convertvector(in, Wide16) * layerPart + coverPart) >> 8;
        const Bytes16 result = __builtin_convertvector(mixed, Bytes16) | alphaBytes;
        std::memcpy(to + static_cast<std::ptrdiff_t>(x) * 4, &result, sizeof result);
    }
    for (; x < count; ++x) {
        const std::uint32_t p = from[x];
        const std::uint32_t rb = (((p & 0xff00ffu) * k + (cover & 0xff00ffu) * (256u - k)) >> 8);
        const std::uint32_t g = (((p & 0x00ff00u) * k + (cover & 0x00ff00u) * (256u - k)) >> 8);
        const std::uint32_t pixel = 0xff000000u | (rb & 0xff00ffu) | (g & 0x00ff00u);
        std::memcpy(to + static_cast<std::ptrdiff_t>(x) * 4, &pixel, sizeof pixel);
    }
}

} // namespace

FadeLayer::FadeLayer(SDL_Renderer* renderer) : renderer_(renderer)
{
    // SDL's software renderer blends a whole window's layer at one opacity at about 4 ns
    // a pixel, 2 ms a frame at the window's size; mixing the layer with the cover's colour
    // here and copying the mix costs a fraction of that.
    software_ = isSoftwareRenderer(renderer);
}

FadeLayer::~FadeLayer()
{
    drop();
}

bool FadeLayer::compose(const DisplayObject& root, const DisplayObject& cover, const Placement& at,
                        const std::function<void()>& drawUnder)
{
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        return false;
    }
    Digest d;
    d.add(static_cast<std::uint64_t>(w) << 32 | static_cast<std::uint64_t>(h));
    d.add(at.scale);
    d.add(at.offsetX);
    d.add(at.offsetY);
    DigestPass pass(cover, d);
    walkStage(root, pass);
    const std::uint64_t digest = d.value();
    if ((layer_ != nullptr || !pixels_.empty()) && digest == digest_) {
        cover_ = &cover;
        return true;
    }
    if (pass.painters == 0) {
        drop();
        return false; // nothing under it: the cover is drawn as it stands
    }
    if ((layer_ != nullptr || !pixels_.empty()) && (width_ != w || height_ != h)) {
        drop();
    }
    if (layer_ == nullptr) {
        // Opaque, without an alpha channel: SDL then blends it whole at one opacity, the
        // fastest blend its software renderer has.
        layer_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
        width_ = w;
        height_ = h;
    }
    if (layer_ == nullptr || SDL_SetRenderTarget(renderer_, layer_) != 0) {
        drop();
        return false;
    }
    SDL_SetRenderDrawColor(renderer_, kStageBackground.r, kStageBackground.g, kStageBackground.b,
                           255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    drawUnder();
    keepPixels();
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_BLEND);
    if (!pixels_.empty()) {
        // The pixels kept are all the fade needs: the texture's memory goes back.
        SDL_DestroyTexture(layer_);
        layer_ = nullptr;
    }
    digest_ = digest;
    cover_ = &cover;
    return true;
}

SDL_Rect FadeLayer::onLayer(const DeviceRect& r) const
{
    const int x0 = std::max(0, r.x);
    const int y0 = std::max(0, r.y);
    return SDL_Rect{x0, y0, std::min(width_, r.x + r.w) - x0, std::min(height_, r.y + r.h) - y0};
}

void FadeLayer::lay(const DeviceRect& r, std::uint8_t alpha)
{
    const SDL_Rect area = onLayer(r);
    if (layer_ == nullptr || area.w <= 0 || area.h <= 0) {
        return;
    }
    SDL_SetTextureAlphaMod(layer_, static_cast<std::uint8_t>(255 - alpha));
    SDL_RenderCopy(renderer_, layer_, &area, &area);
}

void FadeLayer::keepPixels()
{
    pixels_.clear();
    if (!software_) {
        return;
    }
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels_.data(),
                             width_ * static_cast<int>(sizeof(std::uint32_t))) != 0) {
        pixels_.clear(); // the layer is then laid by blending, as on other renderers
        return;
    }
    makeMixed();
}

bool FadeLayer::makeMixed()
{
    if (mixed_ != nullptr) {
        return true;
    }
    mixed_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               width_, height_);
    if (mixed_ == nullptr) {
        return false;
    }
    SDL_SetTextureBlendMode(mixed_, SDL_BLENDMODE_NONE);
    // Written once now, while the layer is made ahead of the fade: the fade's first frame
    // then finds the texture's memory in place instead of faulting it in page by page.
    void* out = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(mixed_, nullptr, &out, &pitch) == 0) {
        for (int y = 0; y < height_; ++y) {
            std::memcpy(static_cast<std::uint8_t*>(out) + static_cast<std::ptrdiff_t>(y) * pitch,
                        pixels_.data() +
                            static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
                        static_cast<std::size_t>(width_) * sizeof(std::uint32_t));
        }
        SDL_UnlockTexture(mixed_);
    }
    return true;
}

bool FadeLayer::mixCover(const DeviceRect& r, const Color& colour, std::uint8_t alpha)
{
    const SDL_Rect area = onLayer(r);
    if (pixels_.empty() || colour.a != 255) {
        return false;
    }
    if (area.w <= 0 || area.h <= 0) {
        return true; // off the output: nothing to draw either way
    }
    if (!makeMixed()) {
        return false;
    }
    void* out = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(mixed_, &area, &out, &pitch) != 0) {
        return false;
    }
    const std::uint32_t through = 255u - alpha;
    const std::uint32_t k = through + (through >> 7); // 0..256: a clear cover shows the layer
    const std::uint32_t cover = 0xff000000u | (std::uint32_t{colour.r} << 16) |
                                (std::uint32_t{colour.g} << 8) | std::uint32_t{colour.b};
    for (int y = 0; y < area.h; ++y) {
        mixRow(pixels_.data() +
                   static_cast<std::size_t>(area.y + y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(area.x),
               static_cast<std::uint8_t*>(out) + static_cast<std::ptrdiff_t>(y) * pitch, area.w,
               cover, k);
    }
    SDL_UnlockTexture(mixed_);
    SDL_RenderCopy(renderer_, mixed_, &area, &area);
    return true;
}

void FadeLayer::drop()
{
    if (layer_ != nullptr) {
        SDL_DestroyTexture(layer_);
        layer_ = nullptr;
    }
    if (mixed_ != nullptr) {
        SDL_DestroyTexture(mixed_);
        mixed_ = nullptr;
    }
    pixels_.clear();
    pixels_.shrink_to_fit();
    digest_ = 0;
    cover_ = nullptr;
}

} // namespace su
