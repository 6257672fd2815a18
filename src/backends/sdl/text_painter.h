#pragma once

// Rich text on the device: paragraphs, each with its own weight, size and colour, wrapped
// to a box, aligned across and down it. Glyphs are set at the device size.

#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/sdl/canvas.h"
#include "backends/sdl/font_cache.h"
#include "backends/sdl/texture_cache.h"
#include "runtime/display.h"

struct SDL_Renderer;

namespace su {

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

    Canvas& canvas_;
    const SdlText& fonts_;
    std::filesystem::path contentDir_;
    TextureCache& textures_;
    FontCache openFonts_;
    Order order_;
    std::unordered_map<std::string, Order::iterator> layouts_;
    std::uint64_t frame_ = 0;
};

} // namespace su
