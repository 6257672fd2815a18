#include "backends/sdl/renderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backends/sdl/focus.h"
#include "backends/sdl/vector_art.h"

namespace su {

namespace {

constexpr double kCheckboxEdge = 28;
constexpr double kCheckboxGap = 10;
constexpr double kPressedShade = 0.85;
constexpr double kHoverLighten = 0.10;

std::uint8_t toByte(double unit)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(unit * 255), 0L, 255L));
}

std::uint8_t channel(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

Color shaded(Color c, double f)
{
    return Color{channel(c.r * f), channel(c.g * f), channel(c.b * f), c.a};
}

Color lightened(Color c, double f)
{
    return Color{channel(c.r + (255 - c.r) * f), channel(c.g + (255 - c.g) * f),
                 channel(c.b + (255 - c.b) * f), c.a};
}

const Look& defaultLook()
{
    static const Look look;
    return look;
}

TextBlock singleParagraph(const std::string& text, const TextFormat& f, const Look& look)
{
    TextBlock block;
    block.paragraphs.push_back(Paragraph{text, f.bold, f.size, f.color});
    block.family = f.font;
    block.align = f.align;
    block.valign = look.valign;
    block.padding = look.textPadding;
    block.lineSpacing = look.lineSpacing;
    return block;
}

std::string colourKey(const std::optional<Color>& c)
{
    if (!c) {
        return "-";
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", c->r, c->g, c->b, c->a);
    return buf;
}

std::string boxKey(int w, int h, double radius, const std::optional<Color>& fill,
                   const std::optional<Color>& stroke, double sw)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "box\x1f%dx%d\x1f%.3f\x1f%.3f\x1f", w, h, radius, sw);
    return buf + colourKey(fill) + '\x1f' + colourKey(stroke);
}

std::string cornersKey(int corner, double radius, const std::optional<Color>& fill,
                       const std::optional<Color>& stroke, double sw)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "corners\x1f%d\x1f%.3f\x1f%.3f\x1f", corner, radius, sw);
    return buf + colourKey(fill) + '\x1f' + colourKey(stroke);
}

// A box's side as runs of like pixels, from its outer edge in; clear pixels are left out.
std::vector<SideRun> sideRuns(const std::vector<std::uint32_t>& side)
{
    std::vector<SideRun> runs;
    for (std::size_t i = 0; i < side.size(); ++i) {
        const std::uint32_t p = side[i];
        if (p >> 24 == 0) {
            continue;
        }
        if (i > 0 && side[i - 1] == p) {
            ++runs.back().length;
        } else {
            runs.push_back(
                SideRun{Color{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                              static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)},
                        static_cast<int>(i), 1});
        }
    }
    return runs;
}

DeviceRect inset(const DeviceRect& r, int by)
{
    return DeviceRect{r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by};
}

} // namespace

StageRenderer::StageRenderer(SDL_Renderer* renderer, const SdlText& fonts,
                             std::filesystem::path contentDir, std::filesystem::path rasterCacheDir)
    : renderer_(renderer), contentDir_(std::move(contentDir)), canvas_(renderer),
      textures_(renderer), text_(canvas_, fonts, contentDir_, textures_),
      raster_(std::move(rasterCacheDir))
{
}

StageRenderer::~StageRenderer()
{
    dropUnder();
}

void StageRenderer::setTransform(double scale, double offsetX, double offsetY)
{
    scale_ = scale;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
}

void StageRenderer::draw(DisplayObject& root, bool clear)
{
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    coverChain_.clear();
    fading_ = nullptr;
    const DisplayObject* cover = topCover(root);
    if (cover == nullptr) {
        cover = fadingCover(root);
        if (cover != nullptr && composeUnder(root, *cover)) {
            fading_ = cover;
        } else {
            cover = nullptr;
        }
    }
    if (fading_ == nullptr && (cover == nullptr || cover != underCover_)) {
        dropUnder(); // no fade now, nor one to come of the cover it was drawn under
    }
    double coverX = 0;
    double coverY = 0;
    if (cover != nullptr) {
        for (const DisplayObject* at = cover; at != nullptr; at = at->parent()) {
            coverChain_.push_back(at);
            coverX += at->x;
            coverY += at->y;
        }
    }
    // A cover over the whole output leaves nothing of the background to show.
    if (clear && (cover == nullptr ||
                  !coversOutput(toDevice(coverX, coverY, cover->width, cover->height)))) {
        SDL_SetRenderDrawColor(renderer_, kStageBackground.r, kStageBackground.g,
                               kStageBackground.b, 255);
        SDL_RenderClear(renderer_);
    }
    drawNode(root, 0, 0, 1.0);
    fading_ = nullptr;
    textures_.endFrame();
    text_.endFrame();
}

void StageRenderer::prepare(DisplayObject& root, bool hiddenToo)
{
    preparing_ = true;
    hiddenToo_ = hiddenToo;
    canvas_.setMode(Canvas::Mode::Nowhere);
    coverChain_.clear();
    drawNode(root, 0, 0, 1.0);
    canvas_.setMode(Canvas::Mode::Draw);
    preparing_ = false;
    hiddenToo_ = false;
}

void StageRenderer::prepareAhead(DisplayObject& screen)
{
    // Hidden pictures too, such as the stars that a result shows: rasterised, they take
    // room only on disk, and a learner's first results would otherwise rasterise them.
    ahead_ = true;
    preparing_ = true;
    hiddenToo_ = true;
    canvas_.setMode(Canvas::Mode::Nowhere);
    coverChain_.clear();
    drawNode(screen, 0, 0, 1.0);
    canvas_.setMode(Canvas::Mode::Draw);
    preparing_ = false;
    hiddenToo_ = false;
    ahead_ = false;
}

void StageRenderer::fillOrClear(const Color& colour, std::uint8_t alpha, const DeviceRect& r)
{
    if (colour.a * alpha / 255 == 255 && canvas_.mode() == Canvas::Mode::Draw && coversOutput(r)) {
        // An opaque box over the whole output leaves the same pixels as clearing to its
        // colour, and a clear costs a GL renderer no shader of its own: a frame of the
        // splash alone then needs only the one that copies textures.
        SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, 255);
        SDL_RenderClear(renderer_);
        return;
    }
    canvas_.fill(colour, alpha, SDL_Rect{r.x, r.y, r.w, r.h});
}

namespace {

// The colour the object's box is filled with as it stands: darker while pressed, lighter
// under the mouse.
std::optional<Color> boxFill(const DisplayObject& node, const Look& look)
{
    if (look.fill && node.pressed) {
        return look.pressedFill ? *look.pressedFill : shaded(*look.fill, kPressedShade);
    }
    if (look.fill && node.hovered) {
        return lightened(*look.fill, kHoverLighten);
    }
    return look.fill;
}

// Whether the object's own box is an opaque plain colour over the whole stage, standing
// at (left, top) on it.
bool coversStage(const DisplayObject& node, double left, double top)
{
    const Look* look = node.look.get();
    return look != nullptr && look->fill && look->fill->a == 255 &&
           boxFill(node, *look)->a == 255 && look->radius <= 0 &&
           !(look->stroke && look->strokeWidth > 0) && left <= 0 && top <= 0 &&
           left + node.width >= kStageWidth && top + node.height >= kStageHeight;
}

enum class Walk { Into, Past, End };

// Goes through the objects in drawing order as drawing sees them: each one visible and
// not wholly transparent, with where it stands on the stage and the opacity it is drawn
// at. `visit` says whether to go into the object's children, past them, or to end.
template <typename Visit>
bool walkShown(const DisplayObject& node, double x, double y, double alpha, Visit& visit)
{
    if (!node.visible) {
        return true;
    }
    const double a = alpha * std::clamp(node.alpha, 0.0, 1.0);
    const std::uint8_t shown = toByte(a);
    if (shown == 0) {
        return true;
    }
    const double left = x + node.x;
    const double top = y + node.y;
    switch (visit(node, left, top, a, shown)) {
    case Walk::End:
        return false;
    case Walk::Past:
        return true;
    case Walk::Into:
        break;
    }
    for (const auto& child : node.children()) {
        if (!walkShown(*child, left, top, a, visit)) {
            return false;
        }
    }
    return true;
}

} // namespace

const DisplayObject* StageRenderer::fadingCover(const DisplayObject& root) const
{
    // The last object in drawing order that would cover the whole stage in an opaque
    // colour but for the opacity it or the clips holding it have while they fade.
    const DisplayObject* found = nullptr;
    auto visit = [&found](const DisplayObject& node, double left, double top, double,
                          std::uint8_t shown) {
        if (shown < 255 && coversStage(node, left, top)) {
            found = &node;
        }
        return Walk::Into;
    };
    walkShown(root, 0, 0, 1.0, visit);
    return found;
}

void StageRenderer::prepareUnderCover(DisplayObject& root)
{
    if (const DisplayObject* cover = topCover(root)) {
        composeUnder(root, *cover);
    }
}

bool StageRenderer::composeUnder(DisplayObject& root, const DisplayObject& cover)
{
    // What lies under a fading cover is drawn once into a layer of its own and kept while
    // it shows the same; each frame of the fade then only lays the cover's colour and that
    // layer over it at the opacity left, instead of blending the whole stage anew.
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        return false;
    }
    int painters = 0;
    const std::uint64_t digest = digestUnder(root, cover, w, h, painters);
    if (under_ != nullptr && digest == underDigest_) {
        underCover_ = &cover;
        return true;
    }
    if (painters == 0) {
        dropUnder();
        return false; // nothing under it: the cover is drawn as it stands
    }
    stopAt_ = &cover;
    if (under_ != nullptr && (underWidth_ != w || underHeight_ != h)) {
        dropUnder();
    }
    if (under_ == nullptr) {
        // Opaque, without an alpha channel: SDL then blends it whole at one opacity, the
        // fastest blend its software renderer has.
        under_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
        underWidth_ = w;
        underHeight_ = h;
    }
    if (under_ == nullptr || SDL_SetRenderTarget(renderer_, under_) != 0) {
        stopAt_ = nullptr;
        dropUnder();
        return false;
    }
    SDL_SetRenderDrawColor(renderer_, kStageBackground.r, kStageBackground.g, kStageBackground.b,
                           255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    stopped_ = false;
    drawNode(root, 0, 0, 1.0);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetTextureBlendMode(under_, SDL_BLENDMODE_BLEND);
    stopAt_ = nullptr;
    underDigest_ = digest;
    underCover_ = &cover;
    return true;
}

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

std::uint64_t StageRenderer::digestUnder(const DisplayObject& root, const DisplayObject& cover,
                                         int w, int h, int& painters) const
{
    // What the objects drawn before the cover show, as drawing would see them: where they
    // stand on the device, how opaque, and all that decides their look. Objects that paint
    // nothing of their own (the clips that hold the cover, whose opacity is fading) count
    // only through their children. Far cheaper than drawing, so it is worked out each frame.
    Digest d;
    d.add(static_cast<std::uint64_t>(w) << 32 | static_cast<std::uint64_t>(h));
    d.add(scale_);
    d.add(offsetX_);
    d.add(offsetY_);
    auto visit = [&](const DisplayObject& node, double left, double top, double,
                     std::uint8_t shown) {
        if (&node == &cover) {
            return Walk::End;
        }
        const Look* look = node.look.get();
        const bool paints =
            (look != nullptr && (look->fill || (look->stroke && look->strokeWidth > 0) ||
                                 !look->image.empty() || !look->paragraphs.empty())) ||
            node.type == NodeType::Checkbox || (node.type == NodeType::Text && !node.text.empty());
        if (paints) {
            ++painters;
            d.add(static_cast<std::uint64_t>(node.type) << 8 | shown);
            d.add(left);
            d.add(top);
            d.add(node.width);
            d.add(node.height);
            d.add(static_cast<std::uint64_t>(node.pressed) |
                  static_cast<std::uint64_t>(node.hovered) << 1 |
                  static_cast<std::uint64_t>(node.selected) << 2);
            d.add(node.text);
            d.add(node.format);
            d.add(node.label);
            d.add(node.labelFormat);
            if (node.look != nullptr) {
                d.add(*node.look);
            }
        }
        return Walk::Into;
    };
    walkShown(root, 0, 0, 1.0, visit);
    return d.value();
}

void StageRenderer::dropUnder()
{
    if (under_ != nullptr) {
        SDL_DestroyTexture(under_);
        under_ = nullptr;
    }
    underDigest_ = 0;
    underCover_ = nullptr;
}

void StageRenderer::paintFadingCover(const DisplayObject& node, const DeviceRect& r,
                                     std::uint8_t alpha)
{
    // The cover's colour at full strength, then the layer under it at what the cover lets
    // through: the same as the cover blended over what lies under it.
    fillOrClear(*boxFill(node, *node.look), 255, r);
    const int x0 = std::max(0, r.x);
    const int y0 = std::max(0, r.y);
    const int x1 = std::min(underWidth_, r.x + r.w);
    const int y1 = std::min(underHeight_, r.y + r.h);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    SDL_SetTextureAlphaMod(under_, static_cast<std::uint8_t>(255 - alpha));
    const SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderCopy(renderer_, under_, &area, &area);
}

const DisplayObject* StageRenderer::topCover(const DisplayObject& root) const
{
    // The last object in drawing order that paints the whole stage in an opaque colour:
    // nothing drawn before it can show.
    const DisplayObject* found = nullptr;
    auto visit = [&found](const DisplayObject& node, double left, double top, double alpha,
                          std::uint8_t) {
        if (alpha < 1) {
            return Walk::Past;
        }
        if (coversStage(node, left, top)) {
            found = &node;
        }
        return Walk::Into;
    };
    walkShown(root, 0, 0, 1.0, visit);
    return found;
}

void StageRenderer::drawFocusRing(const DisplayObject& control)
{
    const FocusRingShape ring = focusRingShape(control);
    const DeviceRect r = toDevice(ring.x, ring.y, ring.width, ring.height);
    if (r.w <= 0 || r.h <= 0) {
        return;
    }
    const double sw = std::max(2.0, ring.strokeWidth * scale_);
    drawRoundedBox(r, ring.radius * scale_, std::nullopt, kFocusRingColor, sw, 255);
    // The dark ring inside the white one sets it off from light cards and keeps the
    // control's own edge plain.
    const int inset = static_cast<int>(std::lround(sw));
    const DeviceRect inner{r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset};
    if (inner.w > 0 && inner.h > 0) {
        drawRoundedBox(inner, std::max(0.0, ring.radius * scale_ - sw), std::nullopt,
                       kFocusRingGapColor, sw, 255);
    }
}

void StageRenderer::dropTextures()
{
    textures_.clear();
    text_.clear();
    canvas_.dropTextures();
}

bool StageRenderer::coversOutput(const DeviceRect& r) const
{
    if (r.x > 0 || r.y > 0) {
        return false;
    }
    int w = 0;
    int h = 0;
    return SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && r.x + r.w >= w && r.y + r.h >= h &&
           SDL_RenderIsClipEnabled(renderer_) == SDL_FALSE;
}

DeviceRect StageRenderer::toDevice(double x, double y, double w, double h) const
{
    // Both edges are rounded, so neighbouring boxes meet without a gap at any scale.
    const long x0 = std::lround(offsetX_ + x * scale_);
    const long y0 = std::lround(offsetY_ + y * scale_);
    const long x1 = std::lround(offsetX_ + (x + w) * scale_);
    const long y1 = std::lround(offsetY_ + (y + h) * scale_);
    return DeviceRect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                      static_cast<int>(y1 - y0)};
}

std::filesystem::path StageRenderer::picturePath(const std::string& name) const
{
    if (name.find('/') != std::string::npos) {
        return contentDir_ / name;
    }
    return contentDir_ / "pictures" / (name + ".svg");
}

void StageRenderer::drawNode(DisplayObject& node, double parentX, double parentY,
                             double parentAlpha)
{
    if (stopAt_ != nullptr && (stopped_ || &node == stopAt_)) {
        stopped_ = true; // drawing what lies under the cover, and the cover is reached
        return;
    }
    // Preparing makes what the objects would draw, seen now or once they slide on, and,
    // when asked, what the hidden ones would once they show.
    if (!node.visible && !(preparing_ && hiddenToo_)) {
        return;
    }
    const double a = preparing_ ? 1.0 : parentAlpha * std::clamp(node.alpha, 0.0, 1.0);
    const std::uint8_t alpha = toByte(a);
    if (alpha == 0) {
        return;
    }
    const double x = parentX + node.x;
    const double y = parentY + node.y;
    if (!coverChain_.empty()) {
        // Until the opaque cover is reached, only the objects that hold it are entered, and
        // they paint nothing of their own: everything so far lies under it.
        if (&node == coverChain_.front()) {
            coverChain_.clear();
            if (&node == fading_) {
                paintFadingCover(node, toDevice(x, y, node.width, node.height), alpha);
            }
        } else {
            if (std::find(coverChain_.begin(), coverChain_.end(), &node) != coverChain_.end()) {
                for (const auto& child : node.children()) {
                    drawNode(*child, x, y, a);
                }
            }
            return;
        }
    }
    // Preparing reaches one stage's width or height past each edge: what the next slide
    // brings on.
    const double reachX = preparing_ ? kStageWidth : 0;
    const double reachY = preparing_ ? kStageHeight : 0;
    const bool offStage = node.width > 0 && node.height > 0 &&
                          (x + node.width <= -reachX || x >= kStageWidth + reachX ||
                           y + node.height <= -reachY || y >= kStageHeight + reachY);
    if (!offStage) {
        paintNode(node, x, y, alpha);
    }
    for (const auto& child : node.children()) {
        drawNode(*child, x, y, a);
    }
}

void StageRenderer::paintNode(const DisplayObject& node, double x, double y, std::uint8_t alpha)
{
    if (ahead_) {
        // Of a screen not yet shown only the pictures are made, into the raster cache:
        // texts and boxes cost little and would only take up memory.
        if (node.type != NodeType::Checkbox && node.look && !node.look->image.empty()) {
            drawPicture(node, *node.look, toDevice(x, y, node.width, node.height), alpha);
        }
        return;
    }
    const DeviceRect r = toDevice(x, y, node.width, node.height);
    const Look* look = node.look.get();
    if (node.type == NodeType::Checkbox) {
        drawCheckbox(node, r, alpha);
    } else {
        DeviceRect captionArea = r;
        if (look != nullptr) {
            if (&node != fading_) { // whose box the layer under it has already laid
                drawBox(node, *look, r, alpha);
            }
            if (!look->image.empty()) {
                captionArea = drawPicture(node, *look, r, alpha);
            }
        }
        if (look != nullptr && !look->paragraphs.empty()) {
            TextBlock block;
            block.paragraphs = look->paragraphs;
            block.align = look->align;
            block.valign = look->valign;
            block.padding = look->textPadding;
            block.lineSpacing = look->lineSpacing;
            text_.draw(block, captionArea, scale_, alpha);
        } else if (node.type == NodeType::Text && !node.text.empty()) {
            const Look& layout = look != nullptr ? *look : defaultLook();
            text_.draw(singleParagraph(node.text, node.format, layout), captionArea, scale_, alpha);
        }
    }
}

void StageRenderer::drawBox(const DisplayObject& node, const Look& look, const DeviceRect& r,
                            std::uint8_t alpha)
{
    const std::optional<Color> fill = boxFill(node, look);
    const bool outlined = look.stroke && look.strokeWidth > 0;
    if ((!fill && !outlined) || r.w <= 0 || r.h <= 0 || ahead_) {
        return;
    }
    if (look.radius <= 0 && !outlined) {
        fillOrClear(*fill, alpha, r);
        return;
    }
    drawRoundedBox(r, look.radius * scale_, fill, look.stroke, look.strokeWidth * scale_, alpha);
}

void StageRenderer::drawRoundedBox(const DeviceRect& r, double radius,
                                   const std::optional<Color>& fill,
                                   const std::optional<Color>& stroke, double sw,
                                   std::uint8_t alpha)
{
    const BoxCut cut = roundedBoxCut(r.w, r.h, radius, stroke, sw);
    if (cut.corner <= 0) {
        const CachedTexture tex = textures_.get(boxKey(r.w, r.h, radius, fill, stroke, sw), [&] {
            return roundedBoxSurface(r.w, r.h, radius, fill, stroke, sw);
        });
        canvas_.copy(tex, nullptr, SDL_Rect{r.x, r.y, tex.width, tex.height}, alpha);
        return;
    }
    // Cut in nine: the corners come from one small texture that boxes of every size share,
    // the sides are a few plain fills, one for each run of like pixels across them, and
    // the inside is one more. Plain fills cost far less to draw than blending a texture of
    // the whole box, and an opaque one is only a copy.
    const std::string key = cornersKey(cut.corner, cut.radius, fill, stroke, sw);
    const CachedTexture tex =
        textures_.get(key, [&] { return roundedBoxCorners(r.w, r.h, radius, fill, stroke, sw); });
    if (tex.texture == nullptr) {
        return;
    }
    auto side = sides_.find(key);
    if (side == sides_.end()) {
        if (sides_.size() >= kMaxSides) {
            sides_.clear();
        }
        side =
            sides_.emplace(key, sideRuns(roundedBoxSide(r.w, r.h, radius, fill, stroke, sw))).first;
    }
    const int c = cut.corner;
    const int farX = r.x + r.w - c;
    const int farY = r.y + r.h - c;
    const int far = c + 1; // where the right and bottom corners start in the texture
    const SDL_Rect corners[4][2] = {{{0, 0, c, c}, {r.x, r.y, c, c}},
                                    {{far, 0, c, c}, {farX, r.y, c, c}},
                                    {{0, far, c, c}, {r.x, farY, c, c}},
                                    {{far, far, c, c}, {farX, farY, c, c}}};
    for (const auto& [src, dst] : corners) {
        canvas_.copy(tex, &src, dst, alpha);
    }
    const int midW = r.w - 2 * c;
    const int midH = r.h - 2 * c;
    // The runs of the left and right sides that are the inside's colour already, next to
    // the inside, are filled with it as one wide band: SDL fills a tall, narrow rectangle
    // row by row at several times the cost per pixel of a wide one.
    const std::vector<SideRun>& runs = side->second;
    std::size_t alongside = runs.size();
    while (fill && alongside > 0 && runs[alongside - 1].colour == *fill &&
           runs[alongside - 1].from + runs[alongside - 1].length ==
               (alongside == runs.size() ? c : runs[alongside].from)) {
        --alongside;
    }
    const int inner = alongside == runs.size() ? 0 : c - runs[alongside].from;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const SideRun& run = runs[i];
        const int in = run.from;
        const int out = c - run.from - run.length; // the same run seen from the far side
        canvas_.fill(run.colour, alpha, SDL_Rect{r.x + c, r.y + in, midW, run.length});
        canvas_.fill(run.colour, alpha, SDL_Rect{r.x + c, farY + out, midW, run.length});
        if (i < alongside) {
            canvas_.fill(run.colour, alpha, SDL_Rect{r.x + in, r.y + c, run.length, midH});
            canvas_.fill(run.colour, alpha, SDL_Rect{farX + out, r.y + c, run.length, midH});
        }
    }
    if (fill) {
        canvas_.fill(*fill, alpha, SDL_Rect{r.x + c - inner, r.y + c, midW + 2 * inner, midH});
    }
}

DeviceRect StageRenderer::drawPicture(const DisplayObject& node, const Look& look,
                                      const DeviceRect& r, std::uint8_t alpha)
{
    const int pad = static_cast<int>(std::lround(look.textPadding * scale_));
    const bool left = look.imageSide == "left";
    const bool top = look.imageSide == "top";
    if (!left && !top) {
        const int keep = static_cast<int>(std::lround(look.imagePadding * scale_));
        // Sized from the box alone, not from where it stands: a picture moved on the stage
        // (shuffled answers) is drawn at the size that was made, and kept, for it before.
        const DeviceRect sized{r.x, r.y, static_cast<int>(std::lround(node.width * scale_)),
                               static_cast<int>(std::lround(node.height * scale_))};
        drawPictureIn(look.image, inset(sized, keep), alpha, node.pressed);
        return r;
    }
    double edge = look.imageSize;
    if (edge <= 0) {
        edge = (left ? node.height : node.height / 2) - 2 * look.textPadding;
    }
    const int e = static_cast<int>(std::lround(edge * scale_));
    if (left) {
        drawPictureIn(look.image, DeviceRect{r.x + pad, r.y + (r.h - e) / 2, e, e}, alpha,
                      node.pressed);
        return DeviceRect{r.x + pad + e, r.y, r.w - pad - e, r.h};
    }
    drawPictureIn(look.image, DeviceRect{r.x + (r.w - e) / 2, r.y + pad, e, e}, alpha,
                  node.pressed);
    return DeviceRect{r.x, r.y + pad + e, r.w, r.h - pad - e};
}

void StageRenderer::drawPictureIn(const std::string& name, const DeviceRect& area,
                                  std::uint8_t alpha, bool dimmed)
{
    if (area.w <= 0 || area.h <= 0) {
        return;
    }
    const auto file = picturePath(name);
    const auto rasterise = [&]() -> SDL_Surface* {
        SDL_Surface* s = rasteriseSvgFile(file, area.w, area.h);
        if (s == nullptr && missingPictures_.insert(name).second) {
            std::fprintf(stderr, "spanish-unit1: cannot draw picture %s (%s)\n", name.c_str(),
                         file.c_str());
        }
        return s;
    };
    if (ahead_) {
        raster_.warm(file, area.w, area.h, rasterise);
        return;
    }
    const std::string key =
        "picture\x1f" + name + '\x1f' + std::to_string(area.w) + 'x' + std::to_string(area.h);
    const CachedTexture tex = textures_.get(
        key, [&]() -> SDL_Surface* { return raster_.picture(file, area.w, area.h, rasterise); });
    if (tex.texture == nullptr) {
        return;
    }
    const std::uint8_t tone = dimmed ? toByte(kPressedShade) : 255;
    canvas_.copy(tex, nullptr,
                 SDL_Rect{area.x + (area.w - tex.width) / 2, area.y + (area.h - tex.height) / 2,
                          tex.width, tex.height},
                 alpha, tone);
}

void StageRenderer::drawCheckbox(const DisplayObject& node, const DeviceRect& r, std::uint8_t alpha)
{
    if (ahead_) {
        return; // small, and made in no time when it first shows
    }
    const int edge = static_cast<int>(std::lround(kCheckboxEdge * scale_));
    const int boxY = r.y + std::max(0, (r.h - edge) / 2);
    const std::string svg = checkboxSvg(edge, scale_, node.selected);
    const CachedTexture tex = textures_.get(svg, [&] { return rasteriseSvg(svg, edge, edge); });
    canvas_.copy(tex, nullptr, SDL_Rect{r.x, boxY, tex.width, tex.height},
                 node.pressed ? toByte(alpha / 255.0 * 0.7) : alpha);
    if (node.label.empty()) {
        return;
    }
    TextBlock block = singleParagraph(node.label, node.labelFormat, defaultLook());
    block.valign = VAlign::Middle;
    block.padding = 0;
    const int gap = edge + static_cast<int>(std::lround(kCheckboxGap * scale_));
    text_.draw(block, DeviceRect{r.x + gap, r.y, r.w - gap, std::max(r.h, edge)}, scale_, alpha);
}

} // namespace su
