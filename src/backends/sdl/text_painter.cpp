/*
 * Lays out and draws wrapped, aligned rich text. draw builds a key from what the layout depends on
 * and takes one of two routes: in the first frame, with a raster cache set, drawAsPicture makes
 * the block one picture; otherwise, or when that fails, layout places the lines and each is drawn
 * from its own texture. layouts_ maps keys to nodes of order_, a list in order of last use, so the
 * two must change together. endFrame must run once a frame: frame_ ages the layouts and closes the
 * picture route to new blocks.
 */
#include "backends/sdl/text_painter.h"

#include <SDL2/SDL.h>

#include <sys/stat.h>

#include <cmath>

#include "backends/sdl/font_engine.h"
#include "backends/sdl/raster_cache.h"
#include "backends/sdl/sdl_text.h"

namespace su {

namespace {

constexpr std::uint64_t kKeepLayoutFrames = 120;
// Enough for every text block of the whole course at once.
constexpr std::size_t kMaxLayouts = 4096;

// An empty string and a failed measurement both count as 0 wide, so wrap takes such text as
// fitting.
int textWidth(TTF_Font* font, const std::string& s)
{
    int w = 0;
    int h = 0;
    if (s.empty() || ttf::sizeUtf8(font, s.c_str(), &w, &h) != 0) {
        return 0;
    }
    return w;
}

// Gives one piece more than there are separators, so the result is never empty. Neighbouring
// separators leave an empty piece between them: "a  b" split on spaces gives "a", "" and "b", from
// which wrap rebuilds both spaces. Carriage returns are dropped, so CRLF text breaks like LF text.
std::vector<std::string> splitOn(const std::string& s, char sep)
{
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep) {
            out.emplace_back();
        } else if (c != '\r') {
            out.back() += c;
        }
    }
    return out;
}

// Breaks a word that is wider than the line on its own at character boundaries.
void breakLongWord(TTF_Font* font, const std::string& word, int maxW,
                   std::vector<std::string>& lines)
{
    std::string piece;
    for (std::size_t i = 0; i < word.size();) {
        std::size_t n = 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they stay with its first byte
        // and no character is cut in two.
        while (i + n < word.size() && (static_cast<unsigned char>(word[i + n]) & 0xC0) == 0x80) {
            ++n;
        }
        const std::string ch = word.substr(i, n);
        // The width is only tested once the piece holds something, so a single character wider
        // than the line still gets a line of its own and the loop always moves on.
        if (!piece.empty() && textWidth(font, piece + ch) > maxW) {
            lines.push_back(piece);
            piece.clear();
        }
        piece += ch;
        i += n;
    }
    lines.push_back(piece);
}

std::vector<std::string> wrap(TTF_Font* font, const std::string& text, int maxW)
{
    std::vector<std::string> lines;
    for (const auto& hard : splitOn(text, '\n')) {
        std::string current;
        // Begins a line with a word. Of a word too long for one line, the full pieces go out at
        // once and the last stays in current, so that the next words can join it.
        auto startWith = [&](const std::string& word) {
            if (textWidth(font, word) <= maxW) {
                current = word;
                return;
            }
            std::vector<std::string> pieces;
            breakLongWord(font, word, maxW, pieces);
            // breakLongWord always adds at least one piece, which keeps end() - 1 and back()
            // valid.
            lines.insert(lines.end(), pieces.begin(), pieces.end() - 1);
            current = pieces.back();
        };
        // An empty current cannot stand for "no word yet": a line with a leading space has an
        // empty first word, and the flag lets the next one be joined with its space kept.
        bool started = false;
        for (const auto& word : splitOn(hard, ' ')) {
            if (!started) {
                startWith(word);
                started = true;
            } else if (const std::string candidate = current + " " + word;
                       textWidth(font, candidate) <= maxW) {
                current = candidate;
            } else {
                lines.push_back(current);
                startWith(word);
            }
        }
        // Every hard line yields at least one entry, an empty one for a blank line, which layout
        // turns into height.
        lines.push_back(current);
    }
    return lines;
}

// Whatever layout reads from the block must go into this key, or a changed block would be drawn
// from an old layout. The control characters keep neighbouring fields apart.
std::string layoutKey(const TextBlock& b, int w, int h, double scale)
{
    std::string key = b.family;
    key += '\x1f' + std::to_string(w) + 'x' + std::to_string(h) + '@' + std::to_string(scale);
    key += '\x1f' + std::to_string(static_cast<int>(b.align)) +
           std::to_string(static_cast<int>(b.valign)) + '\x1f' + std::to_string(b.padding) +
           '\x1f' + std::to_string(b.lineSpacing);
    for (const auto& p : b.paragraphs) {
        key += '\x1e' + std::to_string(p.size) + (p.bold ? 'B' : 'R') + std::to_string(p.color.r) +
               ',' + std::to_string(p.color.g) + ',' + std::to_string(p.color.b) + ',' +
               std::to_string(p.color.a) + '\x1f' + p.text;
    }
    return key;
}

// Where a line `w` wide starts in a box whose text is `maxW` wide inside its padding.
int lineLeft(Align align, int pad, int maxW, int w)
{
    switch (align) {
    case Align::Center:
        return pad + (maxW - w) / 2;
    case Align::Right:
        return pad + maxW - w;
    case Align::Left:
        break;
    }
    return pad;
}

// Where lines `total` high start in a box `boxH` high.
int blockTop(VAlign valign, int pad, int boxH, int total)
{
    switch (valign) {
    case VAlign::Middle:
        // The padding plays no part here. Lines higher than the box give a negative top, so they
        // stick out above and below alike.
        return (boxH - total) / 2;
    case VAlign::Bottom:
        return boxH - pad - total;
    case VAlign::Top:
        break;
    }
    return pad;
}

} // namespace

TextPainter::TextPainter(Canvas& canvas, const SdlText& fonts, std::filesystem::path contentDir,
                         TextureCache& textures)
    : canvas_(canvas), fonts_(fonts), contentDir_(std::move(contentDir)), textures_(textures)
{
}

TTF_Font* TextPainter::fontOf(const std::string& file, int px, bool syntheticBold)
{
    return openFonts_.get(file, px, syntheticBold);
}

TextPainter::Layout TextPainter::layout(const TextBlock& block, int boxW, int boxH, double scale)
{
    Layout out;
    const int pad = static_cast<int>(std::lround(block.padding * scale));
    const int maxW = std::max(1, boxW - 2 * pad);
    // The height is summed unrounded and each line rounded by itself, so fractions of a pixel do
    // not pile up down the block.
    double y = 0;
    for (const auto& p : block.paragraphs) {
        const double lineH = p.size * block.lineSpacing * scale;
        const auto file = fonts_.fontFor(block.family, p.bold);
        const int px = std::max(1, static_cast<int>(std::lround(p.size * scale)));
        TTF_Font* font = nullptr;
        std::string path;
        if (file) {
            path = SdlText::resolve(contentDir_, file->asset).string();
            font = fontOf(path, px, file->syntheticBold);
        }
        // A paragraph without a font shows nothing but still takes the height of one line, so what
        // follows is not drawn in its place.
        if (font == nullptr) {
            y += lineH;
            continue;
        }
        const int glyphH = ttf::fontHeight(font);
        for (const auto& text : wrap(font, p.text, maxW)) {
            if (!text.empty()) {
                Line line{text, path, px, file->syntheticBold, p.color, 0, 0};
                line.x = lineLeft(block.align, pad, maxW, textWidth(font, text));
                line.y = static_cast<int>(std::lround(y + (lineH - glyphH) / 2));
                out.lines.push_back(std::move(line));
            }
            y += lineH;
        }
    }
    // The lines can only be aligned down the box once all are wrapped, as their total height is
    // not known before.
    const int top = blockTop(block.valign, pad, boxH, static_cast<int>(std::lround(y)));
    for (auto& line : out.lines) {
        line.y += top;
    }
    return out;
}

// The marks "-" for no font and "?" for a file that stat cannot read keep a place for each
// paragraph, so a font that turns up later changes the result and a picture made without it is not
// taken for the new one.
std::string TextPainter::madeFrom(const TextBlock& block) const
{
    const SDL_version engine = ttf::linkedVersion();
    std::string made = "text block\x1f" + std::to_string(engine.major) + '.' +
                       std::to_string(engine.minor) + '.' + std::to_string(engine.patch);
    for (const auto& p : block.paragraphs) {
        const auto file = fonts_.fontFor(block.family, p.bold);
        if (!file) {
            made += "\x1e-";
            continue;
        }
        const auto path = SdlText::resolve(contentDir_, file->asset);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            made += "\x1e?";
            continue;
        }
        made += '\x1e' + path.string() +
                (file->syntheticBold ? "\x1f"
                                       "b"
                                     : "\x1f"
                                       "r") +
                '\x1f' + std::to_string(st.st_size) + '\x1f' + std::to_string(st.st_mtim.tv_sec) +
                '.' + std::to_string(st.st_mtim.tv_nsec) + '\x1f' + std::to_string(st.st_ino);
    }
    return made;
}

SDL_Surface* TextPainter::blockPicture(const TextBlock& block, int boxW, int boxH, double scale)
{
    const Layout laid = layout(block, boxW, boxH, scale);
    std::vector<std::pair<SDL_Surface*, SDL_Rect>> set;
    // A block without lines gives no picture, and draw then goes on to the other route.
    bool fits = !laid.lines.empty();
    for (const auto& line : laid.lines) {
        // After a line that does not fit, the next round takes no font, gets a null surface and
        // leaves the loop.
        TTF_Font* font = fits ? fontOf(line.fontFile, line.pixelSize, line.syntheticBold) : nullptr;
        SDL_Surface* s =
            font == nullptr
                ? nullptr
                : ttf::renderUtf8Blended(font, line.text.c_str(),
                                         SDL_Color{line.color.r, line.color.g, line.color.b, 255});
        if (s == nullptr) {
            fits = false;
            break;
        }
        const SDL_Rect at{line.x, line.y, s->w, s->h};
        set.emplace_back(s, at);
        fits = at.x >= 0 && at.y >= 0 && at.x + at.w <= boxW && at.y + at.h <= boxH;
        // The new line is already last in set, so the bound stops before it and it is compared
        // with the earlier ones alone. Overlap matters because the copy below replaces pixels: the
        // clear parts of one line would wipe out another.
        for (std::size_t i = 0; fits && i + 1 < set.size(); ++i) {
            fits = SDL_HasIntersection(&set[i].second, &at) == SDL_FALSE;
        }
    }
    SDL_Surface* out =
        fits ? SDL_CreateRGBSurfaceWithFormat(0, boxW, boxH, 32, SDL_PIXELFORMAT_ARGB8888)
             : nullptr;
    if (out != nullptr) {
        SDL_FillRect(out, nullptr, 0);
    }
    // Frees every line's surface, also when there is no picture or a copy fails halfway.
    for (auto& [s, at] : set) {
        if (out != nullptr) {
            // Copied as they are, alpha and all: the picture drawn looks as the lines did.
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_Rect to = at;
            if (SDL_BlitSurface(s, nullptr, out, &to) != 0) {
                SDL_FreeSurface(out);
                out = nullptr;
            }
        }
        SDL_FreeSurface(s);
    }
    return out;
}

bool TextPainter::drawAsPicture(const TextBlock& block, const std::string& key,
                                const DeviceRect& box, double scale, std::uint8_t alpha)
{
    // One picture takes one opacity: every paragraph must have the same.
    for (const auto& p : block.paragraphs) {
        if (p.color.a != block.paragraphs.front().color.a) {
            return false;
        }
    }
    // Runs only when the texture cache lacks the key. A null result is remembered there as well,
    // so a block that cannot be one picture is not set again in each frame.
    const CachedTexture tex = textures_.get("block\x1f" + key, [&]() -> SDL_Surface* {
        const std::uint64_t made = RasterCache::madeKey(madeFrom(block) + '\x1d' + key);
        if (SDL_Surface* kept = pictures_->kept(made, box.w, box.h)) {
            // A kept picture of another size is freed and set anew.
            if (kept->w == box.w && kept->h == box.h) {
                return kept;
            }
            SDL_FreeSurface(kept);
        }
        SDL_Surface* set = blockPicture(block, box.w, box.h, scale);
        if (set != nullptr) {
            pictures_->keep(made, box.w, box.h, set);
        }
        return set;
    });
    if (tex.texture == nullptr) {
        return false;
    }
    // The glyphs were set opaque, so the paragraph's opacity comes in here: 128 * 128 / 255 gives
    // 64.
    canvas_.copy(tex, nullptr, SDL_Rect{box.x, box.y, tex.width, tex.height},
                 static_cast<std::uint8_t>(block.paragraphs.front().color.a * alpha / 255));
    return true;
}

void TextPainter::draw(const TextBlock& block, const DeviceRect& box, double scale,
                       std::uint8_t alpha)
{
    if (block.paragraphs.empty() || alpha == 0) {
        return;
    }
    const std::string key = layoutKey(block, box.w, box.h, scale);
    // After the first frame only blocks already drawn as pictures take this route. A changed text
    // or box size makes a new key and is drawn line by line.
    if (pictures_ != nullptr && canvas_.mode() == Canvas::Mode::Draw && box.w > 0 && box.h > 0 &&
        (frame_ == 0 || pictured_.contains(key))) {
        if (drawAsPicture(block, key, box, scale, alpha)) {
            pictured_.insert(key);
            return;
        }
    }
    auto it = layouts_.find(key);
    if (it == layouts_.end()) {
        // Makes room before adding, so the map stays within its limit. The key must be read from
        // the list before its node goes.
        if (layouts_.size() >= kMaxLayouts) {
            layouts_.erase(order_.back().key);
            order_.pop_back();
        }
        Layout made = layout(block, box.w, box.h, scale);
        // The node carries its key so that dropping it from the end of the list can find its map
        // entry.
        made.key = key;
        order_.push_front(std::move(made));
        it = layouts_.emplace(key, order_.begin()).first;
    } else {
        // splice moves the node without copying it, so the iterators held in layouts_ stay valid.
        order_.splice(order_.begin(), order_, it->second);
    }
    it->second->lastUsed = frame_;
    for (const auto& line : it->second->lines) {
        // Set in its own colour, so that the texture is drawn without a tint: SDL's software
        // renderer blends an untinted texture several times faster.
        const std::string texKey =
            "text\x1f" + line.fontFile + '\x1f' + std::to_string(line.pixelSize) +
            (line.syntheticBold ? "b" : "r") + '\x1f' + std::to_string(line.color.r) + ',' +
            std::to_string(line.color.g) + ',' + std::to_string(line.color.b) + '\x1f' + line.text;
        // Neither position nor opacity is in the key, so the same text in the same font and colour
        // shares one texture wherever it stands.
        const CachedTexture tex = textures_.get(texKey, [&]() -> SDL_Surface* {
            TTF_Font* font = fontOf(line.fontFile, line.pixelSize, line.syntheticBold);
            if (font == nullptr) {
                return nullptr;
            }
            return ttf::renderUtf8Blended(font, line.text.c_str(),
                                          SDL_Color{line.color.r, line.color.g, line.color.b, 255});
        });
        if (tex.texture == nullptr) {
            continue;
        }
        canvas_.copy(tex, nullptr, SDL_Rect{box.x + line.x, box.y + line.y, tex.width, tex.height},
                     static_cast<std::uint8_t>(line.color.a * alpha / 255));
    }
}

// A layout last used in frame 10 goes when frame 130 ends.
void TextPainter::endFrame()
{
    // The least recently used stand last: only those past their time are looked at.
    while (!order_.empty() && frame_ - order_.back().lastUsed >= kKeepLayoutFrames) {
        layouts_.erase(order_.back().key);
        order_.pop_back();
    }
    ++frame_;
}

} // namespace su
