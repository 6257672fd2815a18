#pragma once

// Where the renderer's drawing goes: onto the renderer's target, or nowhere while textures
// are only being made ahead of the frames that show them. On SDL's software renderer the
// window keeps its pixels from one frame to the next, so a window frame is kept as a list
// of what it draws and drawn only where that list differs from the last frame's.

#include <cstdint>
#include <vector>

#include "backends/sdl/texture_cache.h"
#include "runtime/display.h"

struct SDL_Renderer;
struct SDL_Rect;
struct SDL_Texture;

namespace su {

class Canvas {
public:
    enum class Mode { Draw, Nowhere };

    explicit Canvas(SDL_Renderer* renderer);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The texture from `src` (all of it when null) into `dst`, at `alpha` (0-255) of its
    // own opacity and each colour scaled by `tone` (255: as it is).
    void copy(const CachedTexture& texture, const SDL_Rect* src, const SDL_Rect& dst,
              std::uint8_t alpha, std::uint8_t tone = 255);
    // A rectangle of `colour` at `alpha` (0-255) of its own opacity.
    void fill(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst);
    // The whole output in `colour`, opaque.
    void clear(const Color& colour);

    // A frame onto the window: from beginFrame to finishFrame, what is drawn onto it is kept
    // and drawn at finishFrame where it differs from the last frame (all of it when the
    // window's pixels may not be the last frame's: another size, textures let go since
    // then, `texturesDropped` counting those). Elsewhere than on SDL's software renderer
    // drawing goes straight to the target, as it does outside a frame.
    void beginFrame(std::uint64_t texturesDropped);
    void finishFrame();
    // Draws the rest of the frame straight away, and the next frame whole: for drawing
    // that the canvas does not see, such as a fade's layer.
    void drawFrameNow();
    // The next frame is drawn whole (the window's pixels were drawn over).
    void forgetFrame() { lastValid_ = false; }
    // Where the last frame was drawn, in the output's pixels: all of it, a few rectangles,
    // or none when it showed the same as the one before.
    struct Area {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        bool operator==(const Area&) const = default;
    };
    [[nodiscard]] const std::vector<Area>& redrawn() const { return redrawn_; }

    void setMode(Mode mode) { mode_ = mode; }
    [[nodiscard]] Mode mode() const { return mode_; }

    // Lets go of the textures kept for drawing, as when the renderer has lost them.
    void dropTextures();

private:
    // One thing drawn, as the frame's list keeps it.
    struct Op {
        enum class Kind : std::uint8_t { Copy, Fill, Clear };
        Kind kind = Kind::Copy;
        std::uint8_t alpha = 255;
        std::uint8_t tone = 255;
        bool wholeTexture = true;
        CachedTexture texture;
        Area src;
        Area dst;
        Color colour;
        std::uint64_t key = 0; // a digest of the fields above
        bool operator==(const Op& other) const;
    };
    void drawCopy(const CachedTexture& texture, const SDL_Rect* src, const SDL_Rect& dst,
                  std::uint8_t alpha, std::uint8_t tone);
    void drawFill(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst);
    void keep(Op op);
    void play(const Op& op, const Area* clip);
    [[nodiscard]] bool keeping() const;
    void noteDrawnAsItComes();
    [[nodiscard]] Area bounds(const Op& op) const;
    [[nodiscard]] std::vector<Area> changedAreas() const;

    // A strip of one opaque colour, blended over large translucent rectangles.
    struct Band {
        std::uint32_t rgb = 0;
        int width = 0;
        SDL_Texture* texture = nullptr;
    };
    bool blendBands(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst);
    void dropBands();
    bool copyFaded(SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect& dst);

    SDL_Renderer* renderer_;
    Mode mode_ = Mode::Draw;
    // Drawing through SDL's software renderer, whose slow blends are taken another way.
    bool software_ = false;
    std::vector<Band> bands_;
    // Where a translucent texture drawn at part of its opacity is first copied with its
    // alpha scaled down.
    SDL_Texture* faded_ = nullptr;
    // The frame being kept, the last one drawn, and where that was drawn.
    bool keepingFrame_ = false;
    bool lastValid_ = false;
    std::vector<Op> frame_;
    std::vector<Op> last_;
    std::vector<Area> redrawn_;
    int outputW_ = 0;
    int outputH_ = 0;
    std::uint64_t dropped_ = 0;
};

} // namespace su
