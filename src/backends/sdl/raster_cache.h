#pragma once

// Pictures already rasterised, kept on disk as raw pixels so that a screen seen before,
// in this run or an earlier one, does not pay for rasterising its pictures again. An entry
// is keyed by the picture file's content and the size it was drawn at; one that is damaged,
// cut short or written by something else is ignored and written anew.
//
// The folder stays within a ceiling: when an entry is written and the entries together
// pass it, those used longest ago go first (reading an entry counts as a use). No entry is
// larger than the display's own pixels, and while writes are held (the window's size is
// still changing) pictures are drawn but nothing is written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

struct SDL_Surface;

namespace su {

class RasterCache {
public:
    // No folder: nothing is kept and every picture is rasterised.
    RasterCache() = default;
    explicit RasterCache(std::filesystem::path dir, std::uintmax_t ceiling = kCeilingBytes)
        : dir_(std::move(dir)), ceiling_(ceiling)
    {
    }

    // The most the folder's entries take on disk together.
    static constexpr std::uintmax_t kCeilingBytes = 64u << 20;

    // The user's cache folder for the app: $XDG_CACHE_HOME, else ~/.cache; empty when
    // neither can be told.
    static std::filesystem::path defaultDir();

    // The picture `file` at w x h device pixels: from the cache when it holds a sound
    // entry, else from `rasterise`, whose result is then kept. Null when neither has it.
    SDL_Surface* picture(const std::filesystem::path& file, int w, int h,
                         const std::function<SDL_Surface*()>& rasterise);
    // Makes sure the cache holds the picture, rasterising it when it does not.
    void warm(const std::filesystem::path& file, int w, int h,
              const std::function<SDL_Surface*()>& rasterise);

    // A picture known by a key of the caller's own, which must sum up everything it was
    // made from (what it shows, the files it was drawn from and their sizes and times), at
    // w x h device pixels or less: the kept one when the cache holds a sound entry, else
    // null. keep() writes one, under the same rules and ceiling as the rasterised pictures.
    SDL_Surface* kept(std::uint64_t key, int w, int h);
    void keep(std::uint64_t key, int w, int h, SDL_Surface* surface);
    // The key of a text that sums up what a picture was made from.
    static std::uint64_t madeKey(std::string_view made);

    // While held, nothing is written: the sizes a drag passes through are never kept.
    void holdWrites(bool held) { held_ = held; }
    [[nodiscard]] bool writesHeld() const { return held_; }
    // The largest entry, in pixels; 0 asks the display on the first write.
    void setLargestEntryPixels(std::uint64_t pixels) { largestPixels_ = pixels; }

    [[nodiscard]] bool enabled() const { return !dir_.empty(); }
    // The file that holds (or would hold) the entry, for tests; empty when off or when the
    // picture cannot be read.
    [[nodiscard]] std::filesystem::path entryPath(const std::filesystem::path& file, int w, int h);

private:
    struct Key {
        std::uint64_t content = 0;
        bool ok = false;
    };
    const Key& keyOf(const std::filesystem::path& file);
    [[nodiscard]] std::filesystem::path keyedEntryPath(std::uint64_t key, int w, int h) const;
    SDL_Surface* load(const std::filesystem::path& entry, std::uint64_t content, int w, int h);
    void store(const std::filesystem::path& entry, std::uint64_t content, int w, int h,
               SDL_Surface* surface);
    [[nodiscard]] bool mayKeep(int w, int h);
    // Removes the entries used longest ago until those left are within the ceiling.
    void keepWithinCeiling(const std::filesystem::path& fresh);

    std::filesystem::path dir_;
    std::uintmax_t ceiling_ = kCeilingBytes;
    std::uint64_t largestPixels_ = 0;
    bool held_ = false;
    // What the folder's entries take, as last counted and added to since; -1 before the
    // first count.
    std::intmax_t onDisk_ = -1;
    std::unordered_map<std::string, Key> keys_; // picture file -> hash of its bytes
    std::unordered_set<std::string> warmed_;    // entries known to be there this run
    bool storeFailed_ = false;                  // said once on standard error
};

} // namespace su
