#pragma once

// Draws the display list into an SDL renderer at a pixel scale and offset: the stage's
// 480 x 800 points become scale device pixels each, placed at the offset (letterboxing).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backends/sdl/canvas.h"
#include "backends/sdl/fade_layer.h"
#include "backends/sdl/prepare_pass.h"
#include "backends/sdl/raster_cache.h"
#include "backends/sdl/stage_walk.h"
#include "backends/sdl/text_painter.h"
#include "backends/sdl/texture_cache.h"
#include "runtime/display.h"

struct SDL_Renderer;
struct SDL_Rect;
struct SDL_Surface;
struct SDL_Texture;

namespace su {

class SdlText;

// The calm navy behind the stage and in the letterbox bars.
inline constexpr Color kStageBackground{0x1b, 0x23, 0x33, 0xff};

// Pixels of like colour side by side across one side of a rounded box.
struct SideRun {
    Color colour;
    int from = 0; // from the box's outer edge
    int length = 0;
};

// The passes (drawing, preparing ahead) walk the display list and this paints what they
// reach; the fade layer keeps what lies under a fading cover.
class StageRenderer final : private NodePainter {
public:
    // Pictures are kept rasterised in `rasterCacheDir` when one is given.
    StageRenderer(SDL_Renderer* renderer, const SdlText& fonts, std::filesystem::path contentDir,
                  std::filesystem::path rasterCacheDir = {});
    ~StageRenderer();
    StageRenderer(const StageRenderer&) = delete;
    StageRenderer& operator=(const StageRenderer&) = delete;

    void setTransform(double scale, double offsetX, double offsetY);
    [[nodiscard]] double scale() const { return scale_; }

    // Draws the root and its descendants, last child on top, over the stage background
    // when `clear` asks for it (else over what is there). Does not present.
    void draw(DisplayObject& root, bool clear = false);
    // Makes, without drawing, the textures of the objects under the root that are shown,
    // covered or faded out or standing up to a stage's size off it as well, so that the
    // frame that first shows them finds them made. Hidden objects are made too when
    // `hiddenToo` says so (those of the screen on the stage, which a tap may show);
    // on a screen not reached yet most never show.
    void prepare(DisplayObject& root, bool hiddenToo = false);
    // While an opaque cover hides what lies under it, draws that into the layer a fade of
    // the cover uses, so that the fade's first frame finds it drawn.
    void prepareUnderCover(DisplayObject& root);
    // Draws into the back buffer, not to be shown (the next frame draws over all of it),
    // what the root holds under its top cover, or all of it without one: a renderer that
    // makes its drawing code on first use (OpenGL in software) makes it for that screen
    // now, while the app is idle, instead of on the frame that first shows it.
    void rehearse(const DisplayObject& root);
    // For a screen not yet on the stage: rasterises its pictures into the raster cache,
    // keeping nothing in memory.
    void prepareAhead(DisplayObject& screen);
    // A frame onto the window, from its first draw to what is drawn last over it (the
    // focus ring, a notice): on SDL's software renderer it is drawn only where it differs
    // from the last frame, at finishFrame, before the window is presented or read.
    void beginFrame() { canvas_.beginFrame(textures_.dropped()); }
    void finishFrame() { canvas_.finishFrame(); }
    // Where the last frame was drawn, in the output's pixels.
    [[nodiscard]] const std::vector<Canvas::Area>& redrawn() const { return canvas_.redrawn(); }
    // The keyboard focus ring around a control, over everything drawn.
    void drawFocusRing(const DisplayObject& control);
    // A point in time for letGoUnusedSince: what is drawn or prepared from now on counts
    // as used since it.
    [[nodiscard]] std::uint64_t usedMark() const { return textures_.now(); }
    // Lets go of the textures that nothing drawn or prepared since `mark` has used.
    void letGoUnusedSince(std::uint64_t mark) { textures_.dropUnusedSince(mark); }
    // While the window's size is still changing, pictures are drawn but none is kept on
    // disk; prepareAhead of the screen on the stage keeps those of the size it settled at.
    void holdCacheWrites(bool held) { raster_.holdWrites(held); }
    // The files of pictures found since the last call that cannot be drawn (each once):
    // the window tells the learner.
    std::vector<std::string> takeMissingPictures() { return std::exchange(newlyMissing_, {}); }
    // The renderer lost its textures (device reset): make them anew on the next draw.
    void dropTextures();

    [[nodiscard]] std::uint64_t texturesCreated() const { return textures_.created(); }
    [[nodiscard]] std::size_t texturesCached() const { return textures_.size(); }

private:
    void paint(const DisplayObject& node, double x, double y, std::uint8_t alpha,
               bool boxLaid) override;
    void paintFadingCover(const DisplayObject& node, double x, double y,
                          std::uint8_t alpha) override;
    void warmPicture(const DisplayObject& node, double x, double y) override;
    // Walks a prepare pass over the root, drawing nothing.
    void prepareWith(const DisplayObject& root, PreparePass::Reach reach);
    // A plain box; over the whole output, when opaque, as a clear to its colour.
    void fillOrClear(const Color& colour, std::uint8_t alpha, const DeviceRect& r);
    // Brings the fade layer under the cover up to date; false when there is none.
    bool composeUnder(const DisplayObject& root, const DisplayObject& cover);
    void drawBox(const DisplayObject& node, const Look& look, const DeviceRect& r,
                 std::uint8_t alpha);
    // A rounded box of r's size, radius and outline in device pixels.
    void drawRoundedBox(const DeviceRect& r, double radius, const std::optional<Color>& fill,
                        const std::optional<Color>& stroke, double sw, std::uint8_t alpha);
    // The runs of like pixels across a rounded box's sides, kept under the corners' key.
    const std::vector<SideRun>& boxSideRuns(const std::string& key, const DeviceRect& r,
                                            double radius, const std::optional<Color>& fill,
                                            const std::optional<Color>& stroke, double sw);
    // The four corners of a box cut in nine, from the shared corners texture.
    void drawBoxCorners(const CachedTexture& tex, const DeviceRect& r, int corner,
                        std::uint8_t alpha);
    // Its sides as plain fills, one for each run, and its inside as one more.
    void drawBoxSidesAndInside(const std::vector<SideRun>& runs, const DeviceRect& r, int corner,
                               const std::optional<Color>& fill, std::uint8_t alpha);
    // Where the node's picture stands in its box, and the part of the box left for the
    // caption.
    struct PicturePlace {
        DeviceRect picture;
        DeviceRect caption;
    };
    [[nodiscard]] PicturePlace picturePlace(const DisplayObject& node, const Look& look,
                                            const DeviceRect& r) const;
    // Rasterises a picture at the area's size, saying once on standard error when it
    // cannot.
    SDL_Surface* rasterise(const std::string& name, const std::filesystem::path& file,
                           const DeviceRect& area);
    void drawPictureIn(const std::string& name, const DeviceRect& area, std::uint8_t alpha,
                       bool dimmed);
    void drawCheckbox(const DisplayObject& node, const DeviceRect& r, std::uint8_t alpha);
    [[nodiscard]] DeviceRect toDevice(double x, double y, double w, double h) const;
    // True when the rectangle covers all of what the renderer draws into.
    [[nodiscard]] bool coversOutput(const DeviceRect& r) const;
    [[nodiscard]] std::filesystem::path picturePath(const std::string& name) const;

    SDL_Renderer* renderer_;
    std::filesystem::path contentDir_;
    Canvas canvas_;
    TextureCache textures_;
    TextPainter text_;
    double scale_ = 1;
    double offsetX_ = 0;
    double offsetY_ = 0;
    // The sides of the rounded boxes cut in nine, by the key of their corners' texture;
    // few boxes differ, so the whole course's fit, and it starts afresh if they do not.
    static constexpr std::size_t kMaxSides = 1024;
    std::unordered_map<std::string, std::vector<SideRun>> sides_;
    std::set<std::string> missingPictures_; // said once each on standard error
    std::vector<std::string> newlyMissing_; // their files, until the window takes them
    FadeLayer fade_;
    RasterCache raster_;
};

} // namespace su
