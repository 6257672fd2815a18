#pragma once

// Textures the renderer made, kept by what they show so that redrawing an unchanged
// screen makes none. Entries that no frame has used for a while are dropped, and the
// cache never holds more than a fixed number of them.

#include <cstdint>
#include <functional>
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
    explicit TextureCache(SDL_Renderer* renderer, std::uint64_t keepFrames = 120,
                          std::size_t maxEntries = 768);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture for `key`; when absent, `make` draws its surface (which the cache then
    // frees). A failed make is remembered too, so a broken asset is not retried each frame.
    const CachedTexture& get(const std::string& key, const std::function<SDL_Surface*()>& make);

    // Ends a frame: drops what has not been used for keepFrames frames.
    void endFrame();
    // Drops everything (the renderer lost its textures).
    void clear();

    [[nodiscard]] std::uint64_t created() const { return created_; }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        CachedTexture tex;
        std::uint64_t lastUsed = 0;
    };
    void evictOldest();

    SDL_Renderer* renderer_;
    std::uint64_t keepFrames_;
    std::size_t maxEntries_;
    std::uint64_t frame_ = 0;
    std::uint64_t created_ = 0;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace su
