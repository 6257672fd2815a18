#pragma once

// Rich text on the device: paragraphs, each with its own weight, size and colour, wrapped
// to a box, aligned across and down it. Glyphs are set at the device size.

#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backends/sdl/canvas.h"
#include "backends/sdl/font_cache.h"
#include "backends/sdl/texture_cache.h"
#include "runtime/display.h"

struct SDL_Renderer;

namespace su {

class RasterCache;
class SdlText;

struct DeviceRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct TextBlock {
    std::vector<Paragraph> paragraphs;
    std::string family = "Verdana";
    Align align = Align::Center;
    VAlign valign = VAlign::Middle;
    double padding = 8;       // stage px kept free on each side
    double lineSpacing = 1.2; // line height as a multiple of the paragraph's size
};

class TextPainter {
public:
    TextPainter(Canvas& canvas, const SdlText& fonts, std::filesystem::path contentDir,
                TextureCache& textures);

    // Draws the block into `box` (device pixels) at `scale` device px per stage px, onto
    // the canvas in whatever mode it is.
    void draw(const TextBlock& block, const DeviceRect& box, double scale, std::uint8_t alpha);
    void endFrame();
    void clear()
    {
        layouts_.clear();
        order_.clear();
    }
    // The texts of the first frame drawn are kept in `cache` as whole pictures, so that a
    // later launch shows them without measuring or setting any text, nor opening a font.
    void keepFirstFrameIn(RasterCache* cache) { pictures_ = cache; }

private:
    struct Line {
        std::string text;
        std::string fontFile;
        int pixelSize = 0;
        bool syntheticBold = false;
        Color color;
        int x = 0, y = 0; // relative to the box
    };
    struct Layout {
        std::string key;
        std::vector<Line> lines;
        std::uint64_t lastUsed = 0;
    };
    using Order = std::list<Layout>; // most recently used first
    Layout layout(const TextBlock& block, int boxW, int boxH, double scale);
    TTF_Font* fontOf(const std::string& file, int px, bool syntheticBold);
    // Draws the block as one picture, from the raster cache or set now; false when the
    // block cannot be drawn so (see blockPicture).
    bool drawAsPicture(const TextBlock& block, const std::string& key, const DeviceRect& box,
                       double scale, std::uint8_t alpha);
    // The block's lines set into one picture the size of the box; null when a line leaves
    // the box or overlaps another, where one picture would not look the same.
    SDL_Surface* blockPicture(const TextBlock& block, int boxW, int boxH, double scale);
    // What the block's picture is made from besides the block itself: each font file's
    // path, size and time, and the font engine's version.
    std::string madeFrom(const TextBlock& block) const;

    Canvas& canvas_;
    const SdlText& fonts_;
    std::filesystem::path contentDir_;
    TextureCache& textures_;
    FontCache openFonts_;
    Order order_;
    std::unordered_map<std::string, Order::iterator> layouts_;
    std::uint64_t frame_ = 0;
    RasterCache* pictures_ = nullptr;
    // The blocks drawn as pictures: they stay so while the window keeps its size.
    std::unordered_set<std::string> pictured_;
};

} // namespace su
