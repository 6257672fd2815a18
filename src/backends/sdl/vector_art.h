#pragma once

// Shapes the renderer draws as small vector pictures, rasterised at the device size so
// their edges stay smooth at any scale: rounded boxes and the checkbox.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/display.h"

struct SDL_Surface;

namespace su {

// A box of w x h device pixels: `fill` (if any) inside a rounded rectangle of radius r,
// with an outline of width sw drawn inside the edge.
std::string roundedBoxSvg(int w, int h, double r, const std::optional<Color>& fill,
                          const std::optional<Color>& stroke, double sw);

// The same box drawn straight into pixels, without going through SVG: a signed distance
// to the rounded edge gives each pixel its share of fill and outline, so the edges are as
// smooth as the rasterised SVG's at a fraction of the cost. Null for an empty box.
SDL_Surface* roundedBoxSurface(int w, int h, double r, const std::optional<Color>& fill,
                               const std::optional<Color>& stroke, double sw);

// A rounded box cut into nine pieces, so that only its corners and sides need pixels of
// their own and the rest is one plain fill. `corner` is how far in from each side the
// corners and the outline reach (0 when the box is too small to cut); `radius` is the
// corner radius as drawn, kept within the box, which with the colours and the outline's
// width decides the pieces.
struct BoxCut {
    int corner = 0;
    double radius = 0;
};
BoxCut roundedBoxCut(int w, int h, double r, const std::optional<Color>& stroke, double sw);

// The corners of the box cut so: a square of 2 * corner + 1 pixels whose quarters are the
// box's corners. Null when the box is too small to cut.
SDL_Surface* roundedBoxCorners(int w, int h, double r, const std::optional<Color>& fill,
                               const std::optional<Color>& stroke, double sw);

// The side of the box cut so, from its outer edge in for `corner` pixels (straight ARGB),
// the same along all four sides and all along each; empty when the box is too small to cut.
std::vector<std::uint32_t> roundedBoxSide(int w, int h, double r, const std::optional<Color>& fill,
                                          const std::optional<Color>& stroke, double sw);

// The checkbox square of `edge` device pixels, with a tick when selected.
std::string checkboxSvg(int edge, double scale, bool selected);

// Rasterises SVG text into a w x h box, keeping its aspect ratio (the surface may come
// out smaller along one side). Null when it does not parse.
SDL_Surface* rasteriseSvg(const std::string& svg, int w, int h);
SDL_Surface* rasteriseSvgFile(const std::filesystem::path& file, int w, int h);
// Whether the picture file draws, as the window would draw it (small, for a check of a
// content folder).
bool svgFileDraws(const std::filesystem::path& file);

} // namespace su
