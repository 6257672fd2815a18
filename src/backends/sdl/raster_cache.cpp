#include "backends/sdl/raster_cache.h"

#include <SDL2/SDL.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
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

// The most pixels a picture can take: the whole stage in a window filling the largest
// display mode of this desktop, the stage's shape kept; 0 when no display can be asked.
std::uint64_t largestDisplayPixels()
{
    constexpr double kStageW = 480;
    constexpr double kStageH = 800;
    std::uint64_t largest = 0;
    const auto consider = [&largest](const SDL_DisplayMode& mode) {
        if (mode.w > 0 && mode.h > 0) {
            const double scale = std::min(mode.w / kStageW, mode.h / kStageH);
            largest = std::max(largest, static_cast<std::uint64_t>(std::ceil(kStageW * scale) *
                                                                   std::ceil(kStageH * scale)));
        }
    };
    const int displays = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetNumVideoDisplays() : 0;
    for (int d = 0; d < displays; ++d) {
        const int modes = SDL_GetNumDisplayModes(d);
        for (int m = 0; m < modes; ++m) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(d, m, &mode) == 0) {
                consider(mode);
            }
        }
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(d, &desktop) == 0) {
            consider(desktop);
        }
    }
    return largest;
}

bool isEntryName(const std::string& name)
{
    return name.ends_with(".px") || name.find(".px.tmp") != std::string::npos;
}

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
    // Used now: its time tells how long ago, for the ceiling.
    ::utimensat(AT_FDCWD, entry.c_str(), nullptr, 0);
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
    if (ok) {
        keepWithinCeiling(entry);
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

bool RasterCache::mayKeep(int w, int h)
{
    if (held_ || storeFailed_) {
        return false;
    }
    if (largestPixels_ == 0) {
        largestPixels_ = largestDisplayPixels();
    }
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(std::max(w, 0)) * static_cast<std::uint64_t>(std::max(h, 0));
    // An entry larger than the stage on the largest display could only come from a window
    // larger than any display, which nobody sees whole.
    return (largestPixels_ == 0 || pixels <= largestPixels_) &&
           pixels * 4 + sizeof(Header) <= ceiling_;
}

void RasterCache::keepWithinCeiling(const std::filesystem::path& fresh)
{
    std::error_code ec;
    const auto added = std::filesystem::file_size(fresh, ec);
    if (onDisk_ >= 0 && !ec) {
        onDisk_ += static_cast<std::intmax_t>(added);
        if (static_cast<std::uintmax_t>(onDisk_) <= ceiling_) {
            return;
        }
    }
    // Counted afresh: other copies of the app may have written or removed entries. Once
    // the folder is at its ceiling this runs for every new entry, so each entry's status
    // is read through the folder's own descriptor, a lookup of its name alone.
    struct Entry {
        std::string name;
        std::uintmax_t size;
        struct timespec used;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    if (DIR* folder = ::opendir(dir_.c_str())) {
        const int fd = ::dirfd(folder);
        while (const dirent* item = ::readdir(folder)) {
            std::string name = item->d_name;
            struct stat st {};
            if (!isEntryName(name) || ::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode)) {
                continue;
            }
            entries.push_back(
                Entry{std::move(name), static_cast<std::uintmax_t>(st.st_size), st.st_mtim});
            total += static_cast<std::uintmax_t>(st.st_size);
        }
        ::closedir(folder);
    }
    if (total > ceiling_) {
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec
                                                  : a.used.tv_nsec < b.used.tv_nsec;
        });
        const std::string freshName = fresh.filename().string();
        for (const auto& e : entries) {
            if (total <= ceiling_) {
                break;
            }
            if (e.name == freshName) {
                continue; // just drawn: the one most likely to be asked for again
            }
            const auto path = dir_ / e.name;
            if (std::filesystem::remove(path, ec)) {
                total -= e.size;
                warmed_.erase(path.string());
            }
        }
    }
    onDisk_ = static_cast<std::intmax_t>(total);
}

std::uint64_t RasterCache::madeKey(std::string_view made)
{
    return fnv1a(made.data(), made.size());
}

std::filesystem::path RasterCache::keyedEntryPath(std::uint64_t key, int w, int h) const
{
    if (!enabled() || w <= 0 || h <= 0) {
        return {};
    }
    char name[64];
    std::snprintf(name, sizeof name, "k%016llx-%dx%d.px", static_cast<unsigned long long>(key), w,
                  h);
    return dir_ / name;
}

SDL_Surface* RasterCache::kept(std::uint64_t key, int w, int h)
{
    const auto entry = keyedEntryPath(key, w, h);
    return entry.empty() ? nullptr : load(entry, key, w, h);
}

void RasterCache::keep(std::uint64_t key, int w, int h, SDL_Surface* surface)
{
    const auto entry = keyedEntryPath(key, w, h);
    if (!entry.empty() && surface != nullptr && surface->w <= w && surface->h <= h &&
        mayKeep(w, h)) {
        store(entry, key, w, h, surface);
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
    if (made != nullptr && mayKeep(w, h)) {
        store(entry, content, w, h, made);
    }
    return made;
}

void RasterCache::warm(const std::filesystem::path& file, int w, int h,
                       const std::function<SDL_Surface*()>& rasterise)
{
    const auto entry = entryPath(file, w, h);
    if (entry.empty() || !mayKeep(w, h) || !warmed_.insert(entry.string()).second) {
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
