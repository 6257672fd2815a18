#pragma once

// Open fonts, one per file, pixel size and weight, so that text is always set at the
// size it appears on the device rather than scaled from another size.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

typedef struct _TTF_Font TTF_Font;

namespace su {

class FontCache {
public:
    explicit FontCache(std::size_t maxOpen = 24) : maxOpen_(maxOpen) {}
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font at `pixelSize` (its em in device pixels), null when the file will not open.
    TTF_Font* get(const std::filesystem::path& file, int pixelSize, bool syntheticBold);

private:
    using Key = std::tuple<std::string, int, bool>;
    struct Entry {
        TTF_Font* font = nullptr;
        std::uint64_t lastUsed = 0;
    };
    std::size_t maxOpen_;
    std::uint64_t uses_ = 0;
    std::map<Key, Entry> fonts_;
};

} // namespace su
