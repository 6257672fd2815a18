#include "backends/sdl/canvas.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "backends/sdl/display_setup.h"

namespace su {

namespace {

constexpr int kBandHeight = 32;
constexpr int kBandMinArea = 8192; // smaller rectangles cost more in copies than they save
constexpr std::size_t kMostBands = 4;
constexpr int kFadedMinArea = 4096;     // below this, switching targets costs more than it saves
constexpr int kFadedMostArea = 1 << 18; // the scaled copy's memory stays a fraction of a frame's
// A frame that differs from the last in more places than this is drawn anew in fewer,
// larger rectangles.
constexpr std::size_t kMostAreas = 6;
// Lists whose changed middles would take more pairs than this to compare are compared
// entry by entry, or drawn anew between their common ends.
constexpr std::size_t kMostCompared = 1 << 16;

using Area = Canvas::Area;

bool meets(const Area& a, const Area& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Area unite(const Area& a, const Area& b)
{
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    return Area{x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

SDL_Rect toSdl(const Area& a)
{
    return SDL_Rect{a.x, a.y, a.w, a.h};
}

Area fromSdl(const SDL_Rect& r)
{
    return Area{r.x, r.y, r.w, r.h};
}

// Adds `a` to the areas, joining it with any it meets, so that none overlap.
void addArea(std::vector<Area>& areas, Area a)
{
    if (a.w <= 0 || a.h <= 0) {
        return;
    }
    for (bool joined = true; joined;) {
        joined = false;
        for (auto it = areas.begin(); it != areas.end(); ++it) {
            if (meets(*it, a)) {
                a = unite(*it, a);
                areas.erase(it);
                joined = true;
                break;
            }
        }
    }
    areas.push_back(a);
}

} // namespace

Canvas::Canvas(SDL_Renderer* renderer) : renderer_(renderer)
{
    // SDL's software renderer blends translucent fills, and textures drawn at part of
    // their opacity, pixel by pixel in plain C; both are drawn another way there (see
    // blendBands and copyFaded). A GPU renderer draws either in no time.
    software_ = isSoftwareRenderer(renderer);
}

Canvas::~Canvas()
{
    dropTextures();
}

void Canvas::dropBands()
{
    for (const Band& band : bands_) {
        SDL_DestroyTexture(band.texture);
    }
    bands_.clear();
}

void Canvas::dropTextures()
{
    dropBands();
    if (faded_ != nullptr) {
        SDL_DestroyTexture(faded_);
        faded_ = nullptr;
    }
}

void Canvas::copy(const CachedTexture& texture, const SDL_Rect* src, const SDL_Rect& dst,
                  std::uint8_t alpha, std::uint8_t tone)
{
    if (mode_ != Mode::Draw || texture.texture == nullptr) {
        return;
    }
    if (keeping()) {
        Op op;
        op.kind = Op::Kind::Copy;
        op.alpha = alpha;
        op.tone = tone;
        op.wholeTexture = src == nullptr;
        op.texture = texture;
        if (src != nullptr) {
            op.src = fromSdl(*src);
        }
        op.dst = fromSdl(dst);
        keep(op);
        return;
    }
    noteDrawnAsItComes();
    drawCopy(texture, src, dst, alpha, tone);
}

void Canvas::drawCopy(const CachedTexture& texture, const SDL_Rect* src, const SDL_Rect& dst,
                      std::uint8_t alpha, std::uint8_t tone)
{
    SDL_SetTextureColorMod(texture.texture, tone, tone, tone);
    SDL_SetTextureAlphaMod(texture.texture, alpha);
    const bool faded = software_ && tone == 255 && alpha > 0 && alpha < 255 &&
                       copyFaded(texture.texture, src, dst);
    if (!faded) {
        SDL_RenderCopy(renderer_, texture.texture, src, &dst);
    }
}

bool Canvas::copyFaded(SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect& dst)
{
    // SDL's software renderer blends a texture with an alpha channel at part of its opacity
    // pixel by pixel in plain C, and one at its own opacity with MMX. A texture drawn faded
    // (the splash as it goes, a screen coming in) is first copied with its alpha scaled
    // down, which is itself a plain copy, and then blended as it stands: the same pixels at
    // less than half the cost. Only a texture of the cache's own kind: straight alpha, blended.
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    Uint32 format = 0;
    int w = 0;
    int h = 0;
    if (SDL_GetTextureBlendMode(texture, &blend) != 0 || blend != SDL_BLENDMODE_BLEND ||
        SDL_QueryTexture(texture, &format, nullptr, &w, &h) != 0 ||
        format != SDL_PIXELFORMAT_ARGB8888 || SDL_GetRenderTarget(renderer_) != nullptr) {
        return false;
    }
    const SDL_Rect from = src != nullptr ? *src : SDL_Rect{0, 0, w, h};
    const int area = from.w * from.h;
    if (from.w <= 0 || from.h <= 0 || area < kFadedMinArea || area > kFadedMostArea) {
        return false;
    }
    int keptW = 0;
    int keptH = 0;
    if (faded_ != nullptr) {
        SDL_QueryTexture(faded_, nullptr, nullptr, &keptW, &keptH);
    }
    if (from.w > keptW || from.h > keptH) {
        if (faded_ != nullptr) {
            SDL_DestroyTexture(faded_);
        }
        faded_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   std::max(keptW, from.w), std::max(keptH, from.h));
        if (faded_ == nullptr) {
            return false;
        }
        SDL_SetTextureBlendMode(faded_, SDL_BLENDMODE_BLEND);
    }
    if (SDL_SetRenderTarget(renderer_, faded_) != 0) {
        return false;
    }
    // Without blending, the copy takes the texture's alpha times the opacity as its own.
    const SDL_Rect at{0, 0, from.w, from.h};
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, texture, &from, &at);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, faded_, &at, &dst);
    return true;
}

void Canvas::fill(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst)
{
    const auto a = static_cast<std::uint8_t>(colour.a * alpha / 255);
    if (a == 0 || mode_ != Mode::Draw) {
        return;
    }
    if (keeping()) {
        Op op;
        op.kind = Op::Kind::Fill;
        op.alpha = a;
        op.dst = fromSdl(dst);
        op.colour = colour;
        keep(op);
        return;
    }
    noteDrawnAsItComes();
    drawFill(colour, a, dst);
}

void Canvas::drawFill(const Color& colour, std::uint8_t a, const SDL_Rect& dst)
{
    if (a < 255 && software_ && dst.w > 0 && dst.h > 0 && dst.w * dst.h >= kBandMinArea &&
        blendBands(colour, a, dst)) {
        return;
    }
    // An opaque fill replaces what is under it: nothing to blend.
    SDL_SetRenderDrawBlendMode(renderer_, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, a);
    SDL_RenderFillRect(renderer_, &dst);
}

void Canvas::clear(const Color& colour)
{
    if (mode_ != Mode::Draw) {
        return;
    }
    if (keeping()) {
        Op op;
        op.kind = Op::Kind::Clear;
        op.dst = Area{0, 0, outputW_, outputH_};
        op.colour = colour;
        keep(op);
        return;
    }
    noteDrawnAsItComes();
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, 255);
    SDL_RenderClear(renderer_);
}

void Canvas::noteDrawnAsItComes()
{
    // Drawn onto the window outside a kept frame: its pixels are no longer the last frame's.
    if (!keepingFrame_ && SDL_GetRenderTarget(renderer_) == nullptr) {
        lastValid_ = false;
    }
}

bool Canvas::keeping() const
{
    // What goes into another target (a fade's layer, a scaled copy) is drawn as it comes.
    return keepingFrame_ && SDL_GetRenderTarget(renderer_) == nullptr;
}

void Canvas::keep(Op op)
{
    // A digest of every field, so that most entries that differ are told apart by one
    // comparison.
    std::uint64_t key = 0xcbf29ce484222325ULL;
    auto add = [&key](std::uint64_t v) { key = (key ^ v) * 0x100000001b3ULL; };
    add(static_cast<std::uint64_t>(op.kind) | std::uint64_t{op.alpha} << 8 |
        std::uint64_t{op.tone} << 16 | std::uint64_t{op.wholeTexture} << 24 |
        std::uint64_t{op.colour.r} << 32 | std::uint64_t{op.colour.g} << 40 |
        std::uint64_t{op.colour.b} << 48 | std::uint64_t{op.colour.a} << 56);
    add(reinterpret_cast<std::uintptr_t>(op.texture.texture));
    for (const Area& a : {op.src, op.dst}) {
        add(static_cast<std::uint32_t>(a.x) | std::uint64_t{static_cast<std::uint32_t>(a.y)} << 32);
        add(static_cast<std::uint32_t>(a.w) | std::uint64_t{static_cast<std::uint32_t>(a.h)} << 32);
    }
    op.key = key;
    frame_.push_back(op);
}

bool Canvas::Op::operator==(const Op& other) const
{
    return key == other.key && kind == other.kind && alpha == other.alpha && tone == other.tone &&
           wholeTexture == other.wholeTexture && texture.texture == other.texture.texture &&
           texture.width == other.texture.width && texture.height == other.texture.height &&
           src == other.src && dst == other.dst && colour == other.colour;
}

void Canvas::beginFrame(std::uint64_t texturesDropped)
{
    frame_.clear();
    keepingFrame_ = false;
    if (!software_ || mode_ != Mode::Draw || SDL_GetRenderTarget(renderer_) != nullptr) {
        lastValid_ = false;
        return;
    }
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        lastValid_ = false;
        return;
    }
    // A texture let go since the last frame may have been made again at the same address
    // with other pixels: its old entries would then compare as unchanged.
    if (w != outputW_ || h != outputH_ || texturesDropped != dropped_) {
        lastValid_ = false;
    }
    outputW_ = w;
    outputH_ = h;
    dropped_ = texturesDropped;
    keepingFrame_ = true;
}

void Canvas::drawFrameNow()
{
    if (!keepingFrame_) {
        return;
    }
    keepingFrame_ = false;
    lastValid_ = false;
    for (const Op& op : frame_) {
        play(op, nullptr);
    }
    frame_.clear();
}

Canvas::Area Canvas::bounds(const Op& op) const
{
    const int x0 = std::max(0, op.dst.x);
    const int y0 = std::max(0, op.dst.y);
    const int x1 = std::min(outputW_, op.dst.x + op.dst.w);
    const int y1 = std::min(outputH_, op.dst.y + op.dst.h);
    return Area{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::vector<Canvas::Area> Canvas::changedAreas() const
{
    // The entries of both lists that the longest run of entries common to both, in order,
    // leaves out are drawn anew where they stood and stand. Every pixel elsewhere is covered
    // by the same entries in the same order in both frames, so it already holds what this
    // frame draws there.
    const std::size_t shorter = std::min(frame_.size(), last_.size());
    std::size_t head = 0;
    while (head < shorter && frame_[head] == last_[head]) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < shorter - head &&
           frame_[frame_.size() - 1 - tail] == last_[last_.size() - 1 - tail]) {
        ++tail;
    }
    const std::size_t was = last_.size() - head - tail;
    const std::size_t now = frame_.size() - head - tail;
    std::vector<bool> wasKept(was, false);
    std::vector<bool> nowKept(now, false);
    // Comparing every pair pays only where most entries stand in both lists, as when a few
    // come or go; a new screen shares almost none with the last, and is drawn whole.
    std::size_t shared = 0;
    if (was > 0 && now > 0 && was * now <= kMostCompared) {
        std::unordered_set<std::uint64_t> nowKeys;
        nowKeys.reserve(now);
        for (std::size_t j = 0; j < now; ++j) {
            nowKeys.insert(frame_[head + j].key);
        }
        for (std::size_t i = 0; i < was; ++i) {
            shared += nowKeys.contains(last_[head + i].key) ? 1 : 0;
        }
    }
    if (shared * 2 > std::min(was, now)) {
        // Lengths of the longest common runs of the two lists' remaining ends.
        std::vector<std::uint16_t> runs((was + 1) * (now + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& {
            return runs[i * (now + 1) + j];
        };
        for (std::size_t i = was; i-- > 0;) {
            for (std::size_t j = now; j-- > 0;) {
                at(i, j) = last_[head + i] == frame_[head + j]
                               ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                               : std::max(at(i + 1, j), at(i, j + 1));
            }
        }
        for (std::size_t i = 0, j = 0; i < was && j < now;) {
            if (last_[head + i] == frame_[head + j]) {
                wasKept[i++] = true;
                nowKept[j++] = true;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    } else if (was == now) {
        // Entry by entry, where the lists are as long.
        for (std::size_t i = 0; i < was; ++i) {
            wasKept[i] = nowKept[i] = last_[head + i] == frame_[head + i];
        }
    }
    std::vector<Area> areas;
    for (std::size_t i = 0; i < was; ++i) {
        if (!wasKept[i]) {
            addArea(areas, bounds(last_[head + i]));
        }
    }
    for (std::size_t j = 0; j < now; ++j) {
        if (!nowKept[j]) {
            addArea(areas, bounds(frame_[head + j]));
        }
    }
    while (areas.size() > kMostAreas) {
        // The two whose joining adds least, joined.
        std::size_t best = 0;
        std::size_t other = 1;
        long added = -1;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            for (std::size_t j = i + 1; j < areas.size(); ++j) {
                const Area u = unite(areas[i], areas[j]);
                const long more =
                    long{u.w} * u.h - long{areas[i].w} * areas[i].h - long{areas[j].w} * areas[j].h;
                if (added < 0 || more < added) {
                    added = more;
                    best = i;
                    other = j;
                }
            }
        }
        const Area joined = unite(areas[best], areas[other]);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(other));
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(best));
        addArea(areas, joined);
    }
    return areas;
}

void Canvas::finishFrame()
{
    if (!keepingFrame_) {
        redrawn_.assign(1, Area{0, 0, outputW_, outputH_});
        return;
    }
    keepingFrame_ = false;
    if (!lastValid_) {
        for (const Op& op : frame_) {
            play(op, nullptr);
        }
        redrawn_.assign(1, Area{0, 0, outputW_, outputH_});
    } else {
        redrawn_ = changedAreas();
        // A copy by way of another target (a faded one) finds the clip as it was when SDL
        // turns back to the window.
        for (const Area& area : redrawn_) {
            const SDL_Rect clip = toSdl(area);
            SDL_RenderSetClipRect(renderer_, &clip);
            for (const Op& op : frame_) {
                if (meets(bounds(op), area)) {
                    play(op, &area);
                }
            }
        }
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    last_.swap(frame_);
    frame_.clear();
    lastValid_ = true;
}

void Canvas::play(const Op& op, const Area* clip)
{
    switch (op.kind) {
    case Op::Kind::Copy: {
        const SDL_Rect src = toSdl(op.src);
        drawCopy(op.texture, op.wholeTexture ? nullptr : &src, toSdl(op.dst), op.alpha, op.tone);
        break;
    }
    case Op::Kind::Fill:
        drawFill(op.colour, op.alpha, toSdl(op.dst));
        break;
    case Op::Kind::Clear:
        if (clip == nullptr) {
            SDL_SetRenderDrawColor(renderer_, op.colour.r, op.colour.g, op.colour.b, 255);
            SDL_RenderClear(renderer_); // the whole target, whatever its clip
        } else {
            drawFill(op.colour, 255, toSdl(*clip));
        }
        break;
    }
}

bool Canvas::blendBands(const Color& colour, std::uint8_t alpha, const SDL_Rect& dst)
{
    const std::uint32_t rgb =
        (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | std::uint32_t{colour.b};
    auto band = std::find_if(bands_.begin(), bands_.end(),
                             [&](const Band& b) { return b.rgb == rgb && b.width >= dst.w; });
    if (band == bands_.end()) {
        Band made{rgb, std::max(dst.w, 1), nullptr};
        made.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STATIC, made.width, kBandHeight);
        if (made.texture == nullptr) {
            return false;
        }
        const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(made.width) * kBandHeight,
                                                0xff000000u | rgb);
        SDL_UpdateTexture(made.texture, nullptr, pixels.data(),
                          made.width * static_cast<int>(sizeof(std::uint32_t)));
        SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
        // A narrower band of the colour gives way to the new one; past a few colours the
        // set starts afresh.
        const auto narrower =
            std::find_if(bands_.begin(), bands_.end(), [&](const Band& b) { return b.rgb == rgb; });
        if (narrower != bands_.end()) {
            SDL_DestroyTexture(narrower->texture);
            bands_.erase(narrower);
        } else if (bands_.size() >= kMostBands) {
            dropBands();
        }
        bands_.push_back(made);
        band = bands_.end() - 1;
    }
    SDL_SetTextureAlphaMod(band->texture, alpha);
    for (int y = dst.y; y < dst.y + dst.h; y += kBandHeight) {
        const int rows = std::min(kBandHeight, dst.y + dst.h - y);
        const SDL_Rect from{0, 0, dst.w, rows};
        const SDL_Rect to{dst.x, y, dst.w, rows};
        SDL_RenderCopy(renderer_, band->texture, &from, &to);
    }
    return true;
}

} // namespace su
