#include "backends/sdl/raster_cache.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace su {

namespace {

constexpr std::array<char, 8> kMagic = {'S', 'U', 'R', 'A', 'S', 'T', '0', '1'};
constexpr int kLargestEdge = 16384; // larger than any display: a bigger entry is foreign
constexpr std::uintmax_t kLargestPicture = 16u << 20; // picture files are small drawings

struct Header {
    std::array<char, 8> magic{};
    std::uint64_t content = 0;
    std::int32_t askedW = 0, askedH = 0;
    std::int32_t w = 0, h = 0;
    std::uint64_t checksum = 0;
};
static_assert(sizeof(Header) == 40, "the header has no padding");

// FNV-1a over the bytes: the key of a picture file's content.
std::uint64_t fnv1a(const char* data, std::size_t n)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < n; ++i) {
        h = (h ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ULL;
    }
    return h;
}

// A fast checksum of the pixels, eight bytes at a time, that finds a damaged entry. The
// rows are fed in turn, straight from the surface, and sum as the one packed run of bytes
// that the entry holds, so that neither writing nor reading an entry copies its pixels.
class Checksum {
public:
    explicit Checksum(std::size_t total) : h_(0x9e3779b97f4a7c15ULL ^ total) {}

    void add(const std::uint8_t* data, std::size_t n)
    {
        while (carried_ > 0 && n > 0) {
            carry_[carried_++] = *data++;
            --n;
            if (carried_ == carry_.size()) {
                word(carry_.data());
                carried_ = 0;
            }
        }
        for (; n >= 8; data += 8, n -= 8) {
            word(data);
        }
        while (n-- > 0) {
            carry_[carried_++] = *data++;
        }
    }

    std::uint64_t finish()
    {
        for (std::size_t i = 0; i < carried_; ++i) {
            h_ = (h_ ^ carry_[i]) * 0x100000001b3ULL;
        }
        carried_ = 0;
        return h_;
    }

private:
    void word(const std::uint8_t* data)
    {
        std::uint64_t w = 0;
        std::memcpy(&w, data, 8);
        h_ = (h_ ^ w) * 0xff51afd7ed558ccdULL;
        h_ ^= h_ >> 32;
    }

    std::uint64_t h_;
    std::array<std::uint8_t, 8> carry_{};
    std::size_t carried_ = 0;
};

std::uint64_t checksumOf(const SDL_Surface* s)
{
    const std::size_t row = static_cast<std::size_t>(s->w) * 4;
    Checksum sum(row * static_cast<std::size_t>(s->h));
    for (int y = 0; y < s->h; ++y) {
        sum.add(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch, row);
    }
    return sum.finish();
}

} // namespace

std::filesystem::path RasterCache::defaultDir()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::filesystem::path base;
    // A relative XDG path is to be ignored, as the base directory convention says.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::filesystem::path(home) / ".cache";
    } else {
        return {};
    }
    return base / "spanish-unit1" / "pictures";
}

const RasterCache::Key& RasterCache::keyOf(const std::filesystem::path& file)
{
    auto [it, fresh] = keys_.try_emplace(file.string());
    if (fresh) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        if (!ec && size <= kLargestPicture) {
            std::ifstream in(file, std::ios::binary);
            std::vector<char> bytes(static_cast<std::size_t>(size));
            if (in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
                it->second.content = fnv1a(bytes.data(), bytes.size());
                it->second.ok = true;
            }
        }
    }
    return it->second;
}

std::filesystem::path RasterCache::entryPath(const std::filesystem::path& file, int w, int h)
{
    if (!enabled()) {
        return {};
    }
    const Key& key = keyOf(file);
    if (!key.ok) {
        return {};
    }
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%dx%d.px",
                  static_cast<unsigned long long>(key.content), w, h);
    return dir_ / name;
}

SDL_Surface* RasterCache::load(const std::filesystem::path& entry, std::uint64_t content, int w,
                               int h)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(entry, ec);
    if (ec || size < sizeof(Header)) {
        return nullptr;
    }
    std::ifstream in(entry, std::ios::binary);
    Header head;
    if (!in.read(reinterpret_cast<char*>(&head), sizeof head) || head.magic != kMagic ||
        head.content != content || head.askedW != w || head.askedH != h || head.w <= 0 ||
        head.h <= 0 || head.w > std::min(w, kLargestEdge) || head.h > std::min(h, kLargestEdge)) {
        return nullptr;
    }
    const std::size_t bytes =
        static_cast<std::size_t>(head.w) * static_cast<std::size_t>(head.h) * 4;
    if (size != sizeof(Header) + bytes) {
        return nullptr;
    }
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, head.w, head.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) {
        return nullptr;
    }
    auto* pixels = static_cast<std::uint8_t*>(s->pixels);
    const std::size_t row = static_cast<std::size_t>(head.w) * 4;
    bool read = true;
    for (int y = 0; y < head.h && read; ++y) {
        read = static_cast<bool>(in.read(reinterpret_cast<char*>(pixels + y * s->pitch),
                                         static_cast<std::streamsize>(row)));
    }
    const std::uint64_t sum = read ? checksumOf(s) : 0;
    if (!read || sum != head.checksum) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

void RasterCache::store(const std::filesystem::path& entry, std::uint64_t content, int w, int h,
                        SDL_Surface* surface)
{
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb == nullptr) {
        return;
    }
    Header head;
    head.magic = kMagic;
    head.content = content;
    head.askedW = w;
    head.askedH = h;
    head.w = argb->w;
    head.h = argb->h;
    head.checksum = checksumOf(argb);

    // Written beside the entry under a name of its own, then renamed over it: a reader
    // sees the whole old entry or the whole new one, and two copies of the app never
    // write into the same file.
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    std::random_device rd;
    const auto temp =
        entry.parent_path() / (entry.filename().string() + ".tmp" + std::to_string(rd()));
    bool ok = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&head), sizeof head);
        const auto row = static_cast<std::streamsize>(argb->w) * 4;
        for (int y = 0; y < argb->h; ++y) {
            out.write(static_cast<const char*>(argb->pixels) + y * argb->pitch, row);
        }
        ok = static_cast<bool>(out.flush());
    }
    if (argb != surface) {
        SDL_FreeSurface(argb);
    }
    if (ok) {
        std::filesystem::rename(temp, entry, ec);
        ok = !ec;
    }
    if (!ok) {
        std::filesystem::remove(temp, ec);
        if (!storeFailed_) {
            storeFailed_ = true;
            std::fprintf(stderr,
                         "spanish-unit1: cannot keep pictures in %s; they are drawn anew each "
                         "time\n",
                         dir_.c_str());
        }
    }
}

SDL_Surface* RasterCache::picture(const std::filesystem::path& file, int w, int h,
                                  const std::function<SDL_Surface*()>& rasterise)
{
    const auto entry = entryPath(file, w, h);
    if (entry.empty()) {
        return rasterise();
    }
    const std::uint64_t content = keyOf(file).content;
    if (SDL_Surface* kept = load(entry, content, w, h)) {
        return kept;
    }
    SDL_Surface* made = rasterise();
    if (made != nullptr && !storeFailed_) {
        store(entry, content, w, h, made);
    }
    return made;
}

void RasterCache::warm(const std::filesystem::path& file, int w, int h,
                       const std::function<SDL_Surface*()>& rasterise)
{
    const auto entry = entryPath(file, w, h);
    if (entry.empty() || storeFailed_ || !warmed_.insert(entry.string()).second) {
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(entry, ec)) {
        return; // checked when it is read
    }
    if (SDL_Surface* made = rasterise()) {
        store(entry, keyOf(file).content, w, h, made);
        SDL_FreeSurface(made);
    }
}

} // namespace su
