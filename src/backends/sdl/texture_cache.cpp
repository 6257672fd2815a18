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
        it->second.lastUsed = frame_;
        return it->second.tex;
    }
    if (entries_.size() >= maxEntries_) {
        evictOldest();
    }
    Entry e;
    e.lastUsed = frame_;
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
    return entries_.emplace(key, e).first->second.tex;
}

void TextureCache::endFrame()
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed >= keepFrames_) {
            if (it->second.tex.texture != nullptr) {
                SDL_DestroyTexture(it->second.tex.texture);
            }
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    ++frame_;
}

void TextureCache::evictOldest()
{
    auto oldest = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.lastUsed < oldest->second.lastUsed) {
            oldest = it;
        }
    }
    if (oldest != entries_.end()) {
        if (oldest->second.tex.texture != nullptr) {
            SDL_DestroyTexture(oldest->second.tex.texture);
        }
        entries_.erase(oldest);
    }
}

void TextureCache::clear()
{
    for (auto& [key, e] : entries_) {
        if (e.tex.texture != nullptr) {
            SDL_DestroyTexture(e.tex.texture);
        }
    }
    entries_.clear();
}

} // namespace su
