#include "backends/sdl/fade_layer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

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

} // namespace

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
    if (layer_ != nullptr && digest == digest_) {
        cover_ = &cover;
        return true;
    }
    if (pass.painters == 0) {
        drop();
        return false; // nothing under it: the cover is drawn as it stands
    }
    if (layer_ != nullptr && (width_ != w || height_ != h)) {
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
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_BLEND);
    digest_ = digest;
    cover_ = &cover;
    return true;
}

void FadeLayer::lay(const DeviceRect& r, std::uint8_t alpha)
{
    const int x0 = std::max(0, r.x);
    const int y0 = std::max(0, r.y);
    const int x1 = std::min(width_, r.x + r.w);
    const int y1 = std::min(height_, r.y + r.h);
    if (layer_ == nullptr || x1 <= x0 || y1 <= y0) {
        return;
    }
    SDL_SetTextureAlphaMod(layer_, static_cast<std::uint8_t>(255 - alpha));
    const SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderCopy(renderer_, layer_, &area, &area);
}

void FadeLayer::drop()
{
    if (layer_ != nullptr) {
        SDL_DestroyTexture(layer_);
        layer_ = nullptr;
    }
    digest_ = 0;
    cover_ = nullptr;
}

} // namespace su
