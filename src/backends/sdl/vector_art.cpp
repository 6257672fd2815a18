#include "backends/sdl/vector_art.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdio>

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

} // namespace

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
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
}

SDL_Surface* rasteriseSvgFile(const std::filesystem::path& file, int w, int h)
{
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (rw == nullptr) {
        return nullptr;
    }
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
}

} // namespace su
