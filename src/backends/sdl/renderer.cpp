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

DeviceRect inset(const DeviceRect& r, int by)
{
    return DeviceRect{r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by};
}

} // namespace

StageRenderer::StageRenderer(SDL_Renderer* renderer, const SdlText& fonts,
                             std::filesystem::path contentDir, std::filesystem::path rasterCacheDir)
    : renderer_(renderer), contentDir_(std::move(contentDir)), textures_(renderer),
      text_(renderer, fonts, contentDir_, textures_), raster_(std::move(rasterCacheDir))
{
}

void StageRenderer::setTransform(double scale, double offsetX, double offsetY)
{
    scale_ = scale;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
}

void StageRenderer::draw(DisplayObject& root)
{
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    coverChain_.clear();
    if (const DisplayObject* cover = topCover(root)) {
        for (const DisplayObject* at = cover; at != nullptr; at = at->parent()) {
            coverChain_.push_back(at);
        }
    }
    drawNode(root, 0, 0, 1.0);
    textures_.endFrame();
    text_.endFrame();
}

void StageRenderer::prepare(DisplayObject& root)
{
    preparing_ = true;
    text_.setPreparing(true);
    coverChain_.clear();
    drawNode(root, 0, 0, 1.0);
    text_.setPreparing(false);
    preparing_ = false;
}

void StageRenderer::prepareAhead(DisplayObject& screen)
{
    ahead_ = true;
    preparing_ = true;
    coverChain_.clear();
    drawNode(screen, 0, 0, 1.0);
    preparing_ = false;
    ahead_ = false;
}

void StageRenderer::blit(SDL_Texture* texture, const SDL_Rect& dst)
{
    if (!preparing_) {
        SDL_RenderCopy(renderer_, texture, nullptr, &dst);
    }
}

const DisplayObject* StageRenderer::topCover(const DisplayObject& root) const
{
    // The last object in drawing order that paints the whole stage in an opaque colour:
    // nothing drawn before it can show.
    const DisplayObject* found = nullptr;
    auto visit = [&found](auto& self, const DisplayObject& node, double x, double y) -> void {
        if (!node.visible || node.alpha < 1) {
            return;
        }
        const double left = x + node.x;
        const double top = y + node.y;
        const Look* look = node.look.get();
        if (look != nullptr && look->fill && look->fill->a == 255 && look->radius <= 0 &&
            left <= 0 && top <= 0 && left + node.width >= kStageWidth &&
            top + node.height >= kStageHeight) {
            found = &node;
        }
        for (const auto& child : node.children()) {
            self(self, *child, left, top);
        }
    };
    visit(visit, root, 0, 0);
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
    const CachedTexture tex = textures_.get(
        boxKey(r.w, r.h, ring.radius * scale_, std::nullopt, kFocusRingColor, sw), [&] {
            return roundedBoxSurface(r.w, r.h, ring.radius * scale_, std::nullopt, kFocusRingColor,
                                     sw);
        });
    if (tex.texture == nullptr) {
        return;
    }
    SDL_SetTextureColorMod(tex.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex.texture, 255);
    const SDL_Rect dst{r.x, r.y, tex.width, tex.height};
    blit(tex.texture, dst);
}

void StageRenderer::dropTextures()
{
    textures_.clear();
    text_.clear();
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
    // Preparing makes what every object would draw, seen or not yet seen.
    if (!node.visible && !preparing_) {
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
        } else {
            if (std::find(coverChain_.begin(), coverChain_.end(), &node) != coverChain_.end()) {
                for (const auto& child : node.children()) {
                    drawNode(*child, x, y, a);
                }
            }
            return;
        }
    }
    const bool offStage =
        !preparing_ && node.width > 0 && node.height > 0 &&
        (x + node.width <= 0 || x >= kStageWidth || y + node.height <= 0 || y >= kStageHeight);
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
            drawBox(node, *look, r, alpha);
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
    std::optional<Color> fill = look.fill;
    if (fill && node.pressed) {
        fill = look.pressedFill ? *look.pressedFill : shaded(*fill, kPressedShade);
    } else if (fill && node.hovered) {
        fill = lightened(*fill, kHoverLighten);
    }
    const bool outlined = look.stroke && look.strokeWidth > 0;
    if ((!fill && !outlined) || r.w <= 0 || r.h <= 0 || ahead_) {
        return;
    }
    if (look.radius <= 0 && !outlined) {
        if (!preparing_) {
            const auto a = static_cast<std::uint8_t>(fill->a * alpha / 255);
            SDL_SetRenderDrawColor(renderer_, fill->r, fill->g, fill->b, a);
            if (a == 255 && coversOutput(r)) {
                // An opaque box over the whole output leaves the same pixels as clearing to
                // its colour, and a clear costs a GL renderer no shader of its own: a frame
                // of the splash alone then needs only the one that copies textures.
                SDL_RenderClear(renderer_);
            } else {
                const SDL_Rect rect{r.x, r.y, r.w, r.h};
                SDL_RenderFillRect(renderer_, &rect);
            }
        }
        return;
    }
    const double radius = look.radius * scale_;
    const double sw = look.strokeWidth * scale_;
    const CachedTexture tex = textures_.get(boxKey(r.w, r.h, radius, fill, look.stroke, sw), [&] {
        return roundedBoxSurface(r.w, r.h, radius, fill, look.stroke, sw);
    });
    if (tex.texture == nullptr) {
        return;
    }
    SDL_SetTextureColorMod(tex.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex.texture, alpha);
    const SDL_Rect dst{r.x, r.y, tex.width, tex.height};
    blit(tex.texture, dst);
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
    SDL_SetTextureColorMod(tex.texture, tone, tone, tone);
    SDL_SetTextureAlphaMod(tex.texture, alpha);
    const SDL_Rect dst{area.x + (area.w - tex.width) / 2, area.y + (area.h - tex.height) / 2,
                       tex.width, tex.height};
    blit(tex.texture, dst);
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
    if (tex.texture != nullptr) {
        SDL_SetTextureColorMod(tex.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex.texture, node.pressed ? toByte(alpha / 255.0 * 0.7) : alpha);
        const SDL_Rect dst{r.x, boxY, tex.width, tex.height};
        blit(tex.texture, dst);
    }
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
