#pragma once

// Draws the display list into an SDL renderer at a pixel scale and offset: the stage's
// 480 x 800 points become scale device pixels each, placed at the offset (letterboxing).

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "backends/sdl/raster_cache.h"
#include "backends/sdl/text_painter.h"
#include "backends/sdl/texture_cache.h"
#include "runtime/display.h"

struct SDL_Renderer;
struct SDL_Rect;
struct SDL_Texture;

namespace su {

class SdlText;

// The calm navy behind the stage and in the letterbox bars.
inline constexpr Color kStageBackground{0x1b, 0x23, 0x33, 0xff};

class StageRenderer {
public:
    // Pictures are kept rasterised in `rasterCacheDir` when one is given.
    StageRenderer(SDL_Renderer* renderer, const SdlText& fonts, std::filesystem::path contentDir,
                  std::filesystem::path rasterCacheDir = {});

    void setTransform(double scale, double offsetX, double offsetY);
    [[nodiscard]] double scale() const { return scale_; }

    // Draws the root and its descendants, last child on top. Does not clear or present.
    void draw(DisplayObject& root);
    // Makes, without drawing, the textures of every object under the root, hidden, covered
    // or off the stage as well, so that the frame that first shows them finds them made.
    void prepare(DisplayObject& root);
    // For a screen not yet on the stage: rasterises its pictures into the raster cache,
    // keeping nothing in memory.
    void prepareAhead(DisplayObject& screen);
    // The keyboard focus ring around a control, over everything drawn.
    void drawFocusRing(const DisplayObject& control);
    // The renderer lost its textures (device reset): make them anew on the next draw.
    void dropTextures();

    [[nodiscard]] std::uint64_t texturesCreated() const { return textures_.created(); }
    [[nodiscard]] std::size_t texturesCached() const { return textures_.size(); }

private:
    void drawNode(DisplayObject& node, double parentX, double parentY, double parentAlpha);
    void paintNode(const DisplayObject& node, double x, double y, std::uint8_t alpha);
    void blit(SDL_Texture* texture, const SDL_Rect& dst);
    [[nodiscard]] const DisplayObject* topCover(const DisplayObject& root) const;
    void drawBox(const DisplayObject& node, const Look& look, const DeviceRect& r,
                 std::uint8_t alpha);
    // Draws the node's picture and returns the part of its box left for the caption.
    DeviceRect drawPicture(const DisplayObject& node, const Look& look, const DeviceRect& r,
                           std::uint8_t alpha);
    void drawPictureIn(const std::string& name, const DeviceRect& area, std::uint8_t alpha,
                       bool dimmed);
    void drawCheckbox(const DisplayObject& node, const DeviceRect& r, std::uint8_t alpha);
    [[nodiscard]] DeviceRect toDevice(double x, double y, double w, double h) const;
    // True when the rectangle covers all of what the renderer draws into.
    [[nodiscard]] bool coversOutput(const DeviceRect& r) const;
    [[nodiscard]] std::filesystem::path picturePath(const std::string& name) const;

    SDL_Renderer* renderer_;
    std::filesystem::path contentDir_;
    TextureCache textures_;
    TextPainter text_;
    double scale_ = 1;
    double offsetX_ = 0;
    double offsetY_ = 0;
    std::set<std::string> missingPictures_; // said once each on standard error
    // The opaque full-stage cover of this frame and its ancestors, cover first; emptied
    // once drawing reaches it.
    std::vector<const DisplayObject*> coverChain_;
    bool preparing_ = false;
    bool ahead_ = false; // preparing a screen that is not on the stage
    RasterCache raster_;
};

} // namespace su
