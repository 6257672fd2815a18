/*
 * Keeps textures under string keys, in a list ordered by last use with a map of iterators into it.
 * get moves a hit to the front or makes a new entry there; endFrame, dropUnusedSince and a full
 * cache take entries from the back through evictOldest. List and map must always change together,
 * and the textures belong to the cache, which destroys them.
 */
#include "backends/sdl/texture_cache.h"

#include <SDL2/SDL.h>

namespace su {

TextureCache::TextureCache(SDL_Renderer* renderer, std::uint64_t keepFrames, std::size_t maxEntries)
    : renderer_(renderer), keepFrames_(keepFrames), maxEntries_(maxEntries)
{
}

TextureCache::~TextureCache()
{
    clear();
}

const CachedTexture& TextureCache::get(const std::string& key,
                                       const std::function<SDL_Surface*()>& make)
{
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second->lastUsed = frame_;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->tex;
    }
    if (entries_.size() >= maxEntries_) {
        evictOldest();
    }
    Entry e;
    e.key = key;
    e.lastUsed = frame_;
    // When make or the texture creation fails, the entry is stored all the same, with a null
    // texture and a size of 0 by 0.
    if (SDL_Surface* surface = make()) {
        e.tex.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        if (e.tex.texture != nullptr) {
            ++created_;
            SDL_SetTextureBlendMode(e.tex.texture, SDL_BLENDMODE_BLEND);
            e.tex.width = surface->w;
            e.tex.height = surface->h;
        }
        SDL_FreeSurface(surface);
    }
    order_.push_front(std::move(e));
    entries_.emplace(key, order_.begin());
    return order_.front().tex;
}

void TextureCache::endFrame()
{
    // The least recently used stand last: only those past their time are looked at.
    while (!order_.empty() && frame_ - order_.back().lastUsed >= keepFrames_) {
        evictOldest();
    }
    ++frame_;
}

void TextureCache::dropUnusedSince(std::uint64_t mark)
{
    // An entry used in the very frame of the mark stays, as the comparison is strict.
    while (!order_.empty() && order_.back().lastUsed < mark) {
        evictOldest();
    }
}

void TextureCache::evictOldest()
{
    if (order_.empty()) {
        return;
    }
    Entry& oldest = order_.back();
    if (oldest.tex.texture != nullptr) {
        SDL_DestroyTexture(oldest.tex.texture);
        ++dropped_;
    }
    // The key lives in the list node, so the map entry has to go first.
    entries_.erase(oldest.key);
    order_.pop_back();
}

void TextureCache::clear()
{
    for (auto& e : order_) {
        if (e.tex.texture != nullptr) {
            SDL_DestroyTexture(e.tex.texture);
            ++dropped_;
        }
    }
    order_.clear();
    entries_.clear();
}

} // namespace su
