#include "backends/sdl/renderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "backends/sdl/draw_pass.h"
#include "backends/sdl/draw_rehearsal.h"
#include "backends/sdl/focus.h"
#include "backends/sdl/vector_art.h"

namespace su {

namespace {

constexpr double kCheckboxEdge = 28;
constexpr double kCheckboxGap = 10;
constexpr double kPressedShade = 0.85;

std::uint8_t toByte(double unit)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(unit * 255), 0L, 255L));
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

// Whether the keyboard's focus ring may go round the control: a sheet's backdrop and an
// opaque cover of the whole stage (the splash's) never take it.
bool mayTakeFocus(const DisplayObject& node)
{
    const Look* look = node.look.get();
    if (!takesTaps(node) || (look != nullptr && look->backdrop)) {
        return false;
    }
    return !(look != nullptr && look->fill && look->fill->a == 255 && node.width >= kStageWidth &&
             node.height >= kStageHeight);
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
      textures_(renderer), text_(canvas_, fonts, contentDir_, textures_), fade_(renderer),
      raster_(std::move(rasterCacheDir))
{
    if (raster_.enabled()) {
        text_.keepFirstFrameIn(&raster_);
    }
}

StageRenderer::~StageRenderer() = default;

void StageRenderer::setTransform(double scale, double offsetX, double offsetY)
{
    scale_ = scale;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
    canvas_.forgetFrame(); // at another size the window's pixels are not worth keeping
}

void StageRenderer::draw(DisplayObject& root, bool clear)
{
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const DisplayObject* cover = topCover(root);
    bool fading = false;
    if (cover == nullptr) {
        cover = fadingCover(root);
        fading = cover != nullptr && composeUnder(root, *cover);
        if (!fading) {
            cover = nullptr;
        }
    }
    if (!fading && (cover == nullptr || cover != fade_.cover())) {
        fade_.drop(); // no fade now, nor one to come of the cover it was drawn under
    }
    if (fading) {
        canvas_.drawFrameNow(); // the fade's layer is laid straight onto the output
    }
    // A cover over the whole output leaves nothing of the background to show.
    bool covered = false;
    if (cover != nullptr) {
        double coverX = 0;
        double coverY = 0;
        for (const DisplayObject* at = cover; at != nullptr; at = at->parent()) {
            coverX += at->x;
            coverY += at->y;
        }
        covered = coversOutput(toDevice(coverX, coverY, cover->width, cover->height));
    }
    if (clear && !covered) {
        canvas_.clear(kStageBackground);
    }
    DrawPass pass(*this, cover, fading);
    walkStage(root, pass);
    textures_.endFrame();
    text_.endFrame();
}

void StageRenderer::prepareWith(const DisplayObject& root, PreparePass::Reach reach)
{
    canvas_.setMode(Canvas::Mode::Nowhere);
    PreparePass pass(*this, reach);
    walkStage(root, pass);
    canvas_.setMode(Canvas::Mode::Draw);
}

void StageRenderer::prepare(DisplayObject& root, bool hiddenToo)
{
    prepareWith(root, hiddenToo ? PreparePass::Reach::HiddenToo : PreparePass::Reach::Shown);
}

void StageRenderer::rehearse(const DisplayObject& root)
{
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    DrawPass pass(*this, nullptr, false, topCover(root));
    walkStage(root, pass);
    finishDrawing(renderer_);
    canvas_.forgetFrame(); // the window's pixels are now the rehearsal's
}

void StageRenderer::prepareAhead(DisplayObject& screen)
{
    // Hidden pictures too, such as the stars that a result shows: rasterised, they take
    // room only on disk, and a learner's first results would otherwise rasterise them.
    prepareWith(screen, PreparePass::Reach::PicturesOnly);
}

void StageRenderer::prepareUnderCover(DisplayObject& root)
{
    if (const DisplayObject* cover = topCover(root)) {
        composeUnder(root, *cover);
    }
}

bool StageRenderer::composeUnder(const DisplayObject& root, const DisplayObject& cover)
{
    return fade_.compose(root, cover, FadeLayer::Placement{scale_, offsetX_, offsetY_}, [&] {
        DrawPass under(*this, nullptr, false, &cover);
        walkStage(root, under);
    });
}

void StageRenderer::paintFadingCover(const DisplayObject& node, double x, double y,
                                     std::uint8_t alpha)
{
    // The cover's colour at full strength, then the layer under it at what the cover lets
    // through: the same as the cover blended over what lies under it. Where the layer
    // keeps its pixels (SDL's software renderer), it mixes the two itself in one pass.
    const DeviceRect r = toDevice(x, y, node.width, node.height);
    const Color colour = *boxFill(node, *node.look);
    if (canvas_.mode() == Canvas::Mode::Draw && fade_.mixCover(r, colour, alpha)) {
        return;
    }
    fillOrClear(colour, 255, r);
    fade_.lay(r, alpha);
}

void StageRenderer::fillOrClear(const Color& colour, std::uint8_t alpha, const DeviceRect& r)
{
    if (colour.a * alpha / 255 == 255 && canvas_.mode() == Canvas::Mode::Draw && coversOutput(r)) {
        // An opaque box over the whole output leaves the same pixels as clearing to its
        // colour, and a clear costs a GL renderer no shader of its own: a frame of the
        // splash alone then needs only the one that copies textures.
        canvas_.clear(colour);
        return;
    }
    canvas_.fill(colour, alpha, SDL_Rect{r.x, r.y, r.w, r.h});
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
    canvas_.forgetFrame();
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

void StageRenderer::paint(const DisplayObject& node, double x, double y, std::uint8_t alpha,
                          bool boxLaid)
{
    const DeviceRect r = toDevice(x, y, node.width, node.height);
    const Look* look = node.look.get();
    if (canvas_.mode() == Canvas::Mode::Nowhere && mayTakeFocus(node)) {
        drawFocusRing(node); // made ahead: the first key that moves the focus finds it made
    }
    if (node.type == NodeType::Checkbox) {
        drawCheckbox(node, r, alpha);
        return;
    }
    DeviceRect captionArea = r;
    if (look != nullptr) {
        if (!boxLaid) {
            drawBox(node, *look, r, alpha);
        }
        if (!look->image.empty()) {
            const PicturePlace place = picturePlace(node, *look, r);
            drawPictureIn(look->image, place.picture, alpha, node.pressed);
            captionArea = place.caption;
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

void StageRenderer::warmPicture(const DisplayObject& node, double x, double y)
{
    // Checkboxes are small, and made in no time when they first show.
    const Look* look = node.look.get();
    if (node.type == NodeType::Checkbox || look == nullptr || look->image.empty()) {
        return;
    }
    const DeviceRect area =
        picturePlace(node, *look, toDevice(x, y, node.width, node.height)).picture;
    if (area.w > 0 && area.h > 0) {
        const auto file = picturePath(look->image);
        raster_.warm(file, area.w, area.h, [&] { return rasterise(look->image, file, area); });
    }
}

SDL_Surface* StageRenderer::rasterise(const std::string& name, const std::filesystem::path& file,
                                      const DeviceRect& area)
{
    SDL_Surface* s = rasteriseSvgFile(file, area.w, area.h);
    if (s == nullptr && missingPictures_.insert(name).second) {
        std::fprintf(stderr, "spanish-unit1: cannot draw picture %s (%s)\n", name.c_str(),
                     file.c_str());
        newlyMissing_.push_back(file.string());
    }
    return s;
}

void StageRenderer::drawBox(const DisplayObject& node, const Look& look, const DeviceRect& r,
                            std::uint8_t alpha)
{
    const std::optional<Color> fill = boxFill(node, look);
    const bool outlined = look.stroke && look.strokeWidth > 0;
    if ((!fill && !outlined) || r.w <= 0 || r.h <= 0) {
        return;
    }
    if (look.radius <= 0 && !outlined) {
        fillOrClear(*fill, alpha, r);
        return;
    }
    drawRoundedBox(r, look.radius * scale_, fill, look.stroke, look.strokeWidth * scale_, alpha);
    if (canvas_.mode() == Canvas::Mode::Nowhere && look.fill && takesTaps(node)) {
        // Made ahead, a control's other looks: the mouse coming over it or a press then
        // finds them made.
        for (const auto& [pressed, hovered] :
             {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
            if (const auto other = boxFill(look, pressed, hovered); other != fill) {
                drawRoundedBox(r, look.radius * scale_, other, look.stroke,
                               look.strokeWidth * scale_, alpha);
            }
        }
    }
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
    const std::vector<SideRun>& runs = boxSideRuns(key, r, radius, fill, stroke, sw);
    drawBoxCorners(tex, r, cut.corner, alpha);
    drawBoxSidesAndInside(runs, r, cut.corner, fill, alpha);
}

const std::vector<SideRun>& StageRenderer::boxSideRuns(const std::string& key, const DeviceRect& r,
                                                       double radius,
                                                       const std::optional<Color>& fill,
                                                       const std::optional<Color>& stroke,
                                                       double sw)
{
    auto side = sides_.find(key);
    if (side == sides_.end()) {
        if (sides_.size() >= kMaxSides) {
            sides_.clear();
        }
        side =
            sides_.emplace(key, sideRuns(roundedBoxSide(r.w, r.h, radius, fill, stroke, sw))).first;
    }
    return side->second;
}

void StageRenderer::drawBoxCorners(const CachedTexture& tex, const DeviceRect& r, int c,
                                   std::uint8_t alpha)
{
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
}

void StageRenderer::drawBoxSidesAndInside(const std::vector<SideRun>& runs, const DeviceRect& r,
                                          int c, const std::optional<Color>& fill,
                                          std::uint8_t alpha)
{
    const int farX = r.x + r.w - c;
    const int farY = r.y + r.h - c;
    const int midW = r.w - 2 * c;
    const int midH = r.h - 2 * c;
    // The runs of the left and right sides that are the inside's colour already, next to
    // the inside, are filled with it as one wide band: SDL fills a tall, narrow rectangle
    // row by row at several times the cost per pixel of a wide one.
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

StageRenderer::PicturePlace StageRenderer::picturePlace(const DisplayObject& node, const Look& look,
                                                        const DeviceRect& r) const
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
        return {inset(sized, keep), r};
    }
    double edge = look.imageSize;
    if (edge <= 0) {
        edge = (left ? node.height : node.height / 2) - 2 * look.textPadding;
    }
    const int e = static_cast<int>(std::lround(edge * scale_));
    if (left) {
        return {DeviceRect{r.x + pad, r.y + (r.h - e) / 2, e, e},
                DeviceRect{r.x + pad + e, r.y, r.w - pad - e, r.h}};
    }
    return {DeviceRect{r.x + (r.w - e) / 2, r.y + pad, e, e},
            DeviceRect{r.x, r.y + pad + e, r.w, r.h - pad - e}};
}

void StageRenderer::drawPictureIn(const std::string& name, const DeviceRect& area,
                                  std::uint8_t alpha, bool dimmed)
{
    if (area.w <= 0 || area.h <= 0) {
        return;
    }
    const auto file = picturePath(name);
    const std::string key =
        "picture\x1f" + name + '\x1f' + std::to_string(area.w) + 'x' + std::to_string(area.h);
    const CachedTexture tex = textures_.get(key, [&]() -> SDL_Surface* {
        return raster_.picture(file, area.w, area.h, [&] { return rasterise(name, file, area); });
    });
    if (tex.texture == nullptr) {
        // A picture that cannot be drawn leaves a plain mark in its place, not a gap that
        // looks meant.
        const int edge = std::max(1, static_cast<int>(std::lround(2 * scale_)));
        canvas_.fill(Color{0x9c, 0xa3, 0xaf, 0xff}, alpha,
                     SDL_Rect{area.x, area.y, area.w, area.h});
        if (area.w > 2 * edge && area.h > 2 * edge) {
            canvas_.fill(
                Color{0x37, 0x41, 0x51, 0xff}, alpha,
                SDL_Rect{area.x + edge, area.y + edge, area.w - 2 * edge, area.h - 2 * edge});
        }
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
    const int edge = static_cast<int>(std::lround(kCheckboxEdge * scale_));
    const int boxY = r.y + std::max(0, (r.h - edge) / 2);
    const std::string svg = checkboxSvg(edge, scale_, node.selected);
    const CachedTexture tex = textures_.get(svg, [&] { return rasteriseSvg(svg, edge, edge); });
    if (canvas_.mode() == Canvas::Mode::Nowhere) {
        // Made ahead, the other state too: a tap then finds it made.
        const std::string other = checkboxSvg(edge, scale_, !node.selected);
        textures_.get(other, [&] { return rasteriseSvg(other, edge, edge); });
    }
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
