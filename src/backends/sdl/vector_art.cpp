#include "backends/sdl/vector_art.h"

#include "backends/sdl/image_codecs.h"
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace su {

namespace {

std::string paint(const char* attr, const std::optional<Color>& c)
{
    if (!c) {
        return std::string(" ") + attr + "='none'";
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, " %s='#%02x%02x%02x' %s-opacity='%.4f'", attr, c->r, c->g, c->b,
                  attr, c->a / 255.0);
    return buf;
}

std::string svgOpen(int w, int h)
{
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d' "
                  "viewBox='0 0 %d %d'>",
                  w, h, w, h);
    return buf;
}

// The signed distance from a pixel centre to a rounded rectangle, negative inside.
struct RoundedRect {
    double left, top, right, bottom, radius;

    [[nodiscard]] double distance(double px, double py) const
    {
        const double cx = (left + right) / 2;
        const double cy = (top + bottom) / 2;
        const double qx = std::abs(px - cx) - ((right - left) / 2 - radius);
        const double qy = std::abs(py - cy) - ((bottom - top) / 2 - radius);
        const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    }
    // The share of the pixel at (px, py) that the shape covers.
    [[nodiscard]] double coverage(double px, double py) const
    {
        if (right <= left || bottom <= top) {
            return 0;
        }
        return std::clamp(0.5 - distance(px + 0.5, py + 0.5), 0.0, 1.0);
    }
};

// Straight-alpha ARGB of `top` at share `a` over `under` at share `b`.
std::uint32_t over(const Color& top, double a, const Color& under, double b)
{
    const double ta = top.a / 255.0 * a;
    const double ua = under.a / 255.0 * b;
    const double outA = ta + ua * (1 - ta);
    if (outA <= 0) {
        return 0;
    }
    auto mix = [&](double t, double u) {
        return static_cast<std::uint32_t>(std::lround((t * ta + u * ua * (1 - ta)) / outA));
    };
    return static_cast<std::uint32_t>(std::lround(outA * 255)) << 24 | mix(top.r, under.r) << 16 |
           mix(top.g, under.g) << 8 | mix(top.b, under.b);
}

} // namespace

namespace {

// The colour of every pixel of one rounded box, worked out from its signed distances.
class BoxShape {
public:
    BoxShape(int w, int h, double r, const std::optional<Color>& fill,
             const std::optional<Color>& stroke, double sw)
        : sw_(stroke ? sw : 0), hasFill_(fill.has_value()), fill_(fill.value_or(Color{0, 0, 0, 0})),
          stroke_(stroke.value_or(Color{0, 0, 0, 0}))
    {
        // The outline is centred on the path of the filled shape, which is inset by half
        // of it.
        const double half = sw_ / 2;
        radius_ = std::clamp(r - half, 0.0, std::max(0.0, std::min(w - sw_, h - sw_) / 2));
        path_ = RoundedRect{half, half, w - half, h - half, radius_};
        outer_ = RoundedRect{0, 0, static_cast<double>(w), static_cast<double>(h), radius_ + half};
        inner_ = RoundedRect{sw_, sw_, w - sw_, h - sw_, std::max(0.0, radius_ - half)};
    }

    [[nodiscard]] std::uint32_t pixel(int x, int y) const
    {
        const double f = hasFill_ ? path_.coverage(x, y) : 0;
        const double o =
            sw_ > 0 ? std::clamp(outer_.coverage(x, y) - inner_.coverage(x, y), 0.0, 1.0) : 0;
        return over(stroke_, o, fill_, f);
    }
    // How far in from each side the corners and the outline reach: past it, along a side,
    // every pixel of a row (or column) is the same, and inside it every pixel is.
    [[nodiscard]] int band() const { return static_cast<int>(std::ceil(radius_ + sw_)) + 2; }
    [[nodiscard]] double radius() const { return radius_; }

private:
    double sw_;
    bool hasFill_;
    Color fill_;
    Color stroke_;
    double radius_ = 0;
    RoundedRect path_{};
    RoundedRect outer_{};
    RoundedRect inner_{};
};

// Fills the surface from `at(x, y)` for its top left quarter and mirrors that into the
// other three: the shapes drawn here are symmetric across both middle lines.
template <typename At> void fillMirrored(SDL_Surface* s, At at)
{
    const int w = s->w;
    const int h = s->h;
    SDL_LockSurface(s);
    auto row = [s](int y) {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * s->pitch);
    };
    for (int y = 0; y < (h + 1) / 2; ++y) {
        std::uint32_t* top = row(y);
        for (int x = 0; x < (w + 1) / 2; ++x) {
            top[x] = top[w - 1 - x] = at(x, y);
        }
        std::copy(top, top + w, row(h - 1 - y));
    }
    SDL_UnlockSurface(s);
}

} // namespace

SDL_Surface* roundedBoxSurface(int w, int h, double r, const std::optional<Color>& fill,
                               const std::optional<Color>& stroke, double sw)
{
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) {
        return nullptr;
    }
    const BoxShape shape(w, h, r, fill, stroke, sw);
    // Away from the edges every pixel is the same: only a band along them is worked out.
    const int band = shape.band();
    const std::uint32_t inside = shape.pixel(w / 2, h / 2);
    fillMirrored(s,
                 [&](int x, int y) { return x < band || y < band ? shape.pixel(x, y) : inside; });
    return s;
}

BoxCut roundedBoxCut(int w, int h, double r, const std::optional<Color>& stroke, double sw)
{
    const BoxShape shape(w, h, r, std::nullopt, stroke, sw);
    const int band = shape.band();
    if (w < 2 * band + 1 || h < 2 * band + 1) {
        return BoxCut{}; // too small to cut: drawn whole
    }
    return BoxCut{band, shape.radius()};
}

std::vector<std::uint32_t> roundedBoxSide(int w, int h, double r, const std::optional<Color>& fill,
                                          const std::optional<Color>& stroke, double sw)
{
    const BoxCut cut = roundedBoxCut(w, h, r, stroke, sw);
    std::vector<std::uint32_t> side;
    if (cut.corner > 0) {
        const BoxShape shape(w, h, r, fill, stroke, sw);
        for (int y = 0; y < cut.corner; ++y) {
            side.push_back(shape.pixel(cut.corner, y));
        }
    }
    return side;
}

SDL_Surface* roundedBoxCorners(int w, int h, double r, const std::optional<Color>& fill,
                               const std::optional<Color>& stroke, double sw)
{
    const BoxCut cut = roundedBoxCut(w, h, r, stroke, sw);
    if (cut.corner <= 0) {
        return nullptr;
    }
    const int side = 2 * cut.corner + 1;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s != nullptr) {
        // The square's top left quarter is the box's own: a corner looks the same at any
        // size of box, and a side the same all along.
        const BoxShape shape(w, h, r, fill, stroke, sw);
        fillMirrored(s, [&](int x, int y) { return shape.pixel(x, y); });
    }
    return s;
}

std::string roundedBoxSvg(int w, int h, double r, const std::optional<Color>& fill,
                          const std::optional<Color>& stroke, double sw)
{
    if (!stroke) {
        sw = 0;
    }
    const double inset = sw / 2;
    const double rw = std::max(0.0, w - sw);
    const double rh = std::max(0.0, h - sw);
    const double radius = std::clamp(r - inset, 0.0, std::min(rw, rh) / 2);
    char rect[200];
    std::snprintf(rect, sizeof rect,
                  "<rect x='%.3f' y='%.3f' width='%.3f' height='%.3f' rx='%.3f' ry='%.3f'", inset,
                  inset, rw, rh, radius, radius);
    std::string out = svgOpen(w, h) + rect + paint("fill", fill);
    if (sw > 0) {
        char width[48];
        std::snprintf(width, sizeof width, " stroke-width='%.3f'", sw);
        out += paint("stroke", stroke) + width;
    }
    return out + "/></svg>";
}

std::string checkboxSvg(int edge, double scale, bool selected)
{
    const double sw = 2 * scale;
    const double e = edge;
    char body[512];
    std::snprintf(body, sizeof body,
                  "<rect x='%.3f' y='%.3f' width='%.3f' height='%.3f' rx='%.3f' fill='#ffffff' "
                  "fill-opacity='0.12' stroke='#ffffff' stroke-width='%.3f'/>",
                  sw / 2, sw / 2, e - sw, e - sw, 4 * scale, sw);
    std::string out = svgOpen(edge, edge) + body;
    if (selected) {
        char tick[256];
        std::snprintf(tick, sizeof tick,
                      "<path d='M %.3f %.3f L %.3f %.3f L %.3f %.3f' fill='none' stroke='#ffffff' "
                      "stroke-width='%.3f' stroke-linecap='round' stroke-linejoin='round'/>",
                      e * 0.24, e * 0.52, e * 0.43, e * 0.71, e * 0.77, e * 0.31, 3 * scale);
        out += tick;
    }
    return out + "</svg>";
}

SDL_Surface* rasteriseSvg(const std::string& svg, int w, int h)
{
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (rw == nullptr) {
        return nullptr;
    }
    SDL_Surface* s = loadSizedSvg(rw, w, h);
    SDL_RWclose(rw);
    return s;
}

SDL_Surface* rasteriseSvgFile(const std::filesystem::path& file, int w, int h)
{
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    std::size_t size = 0;
    void* bytes = SDL_LoadFile(file.c_str(), &size);
    if (bytes == nullptr) {
        return nullptr;
    }
    std::string svg(static_cast<const char*>(bytes), size);
    SDL_free(bytes);
    // The rasteriser draws what it could read of a document cut short, which is nothing at
    // all: a picture whose root element is not closed is damaged, and said so.
    const auto end = svg.find_last_not_of(" \t\r\n") + 1; // npos + 1 is 0
    if (end < 6 || svg.compare(end - 6, 6, "</svg>") != 0) {
        return nullptr;
    }
    return rasteriseSvg(svg, w, h);
}

bool svgFileDraws(const std::filesystem::path& file)
{
    constexpr int kCheckSize = 16;
    SDL_Surface* drawn = rasteriseSvgFile(file, kCheckSize, kCheckSize);
    SDL_FreeSurface(drawn);
    return drawn != nullptr;
}

} // namespace su
