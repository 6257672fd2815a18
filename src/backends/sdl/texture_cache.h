#pragma once

// Textures the renderer made, kept by what they show so that redrawing an unchanged
// screen makes none. Entries that no frame has used for a while are dropped, and the
// cache never holds more than a fixed number of them. The entries stand in order of last
// use, so that finding, using and dropping one each take constant time.

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace su {

struct CachedTexture {
    SDL_Texture* texture = nullptr; // null when the source could not be made
    int width = 0;
    int height = 0;
};

class TextureCache {
public:
    // The default size holds every texture of the whole course at once at the largest
    // window, so that going back to a screen never finds its textures pushed out; what no
    // frame has used for two seconds of frames goes, which outlasts the splash's fade.
    explicit TextureCache(SDL_Renderer* renderer, std::uint64_t keepFrames = 120,
                          std::size_t maxEntries = 4096);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture for `key`; when absent, `make` draws its surface (which the cache then
    // frees). A failed make is remembered too, so a broken asset is not retried each frame.
    const CachedTexture& get(const std::string& key, const std::function<SDL_Surface*()>& make);

    // Ends a frame: drops what has not been used for keepFrames frames.
    void endFrame();
    // A point in the cache's time: what is used from now on is used since it.
    [[nodiscard]] std::uint64_t now() const { return frame_; }
    // Drops what has not been used since `mark`.
    void dropUnusedSince(std::uint64_t mark);
    // Drops everything (the renderer lost its textures).
    void clear();

    [[nodiscard]] std::uint64_t created() const { return created_; }
    [[nodiscard]] std::uint64_t dropped() const { return dropped_; }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string key;
        CachedTexture tex;
        std::uint64_t lastUsed = 0;
    };
    using Order = std::list<Entry>; // most recently used first
    void evictOldest();

    SDL_Renderer* renderer_;
    std::uint64_t keepFrames_;
    std::size_t maxEntries_;
    std::uint64_t frame_ = 0;
    std::uint64_t created_ = 0;
    std::uint64_t dropped_ = 0;
    Order order_;
    std::unordered_map<std::string, Order::iterator> entries_;
};

} // namespace su
