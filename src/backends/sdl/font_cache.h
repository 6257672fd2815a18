#pragma once

// Open fonts, one per file and weight, each set to the pixel size its text is drawn at on
// the device, so that text is always set at the size it appears rather than scaled from
// another size. Every size of a file shares one open font: an open font holds its own copy
// of the file's tables, its hinter's data and its glyph cache, a few hundred kilobytes,
// and the course's texts come in about twenty sizes at one window size.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace su {

class FontCache {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font at `pixelSize` (its em in device pixels), null when the file will not open.
    // It is good until the next call, which may set the same font to another size.
    TTF_Font* get(const std::filesystem::path& file, int pixelSize, bool syntheticBold);

    // How many fonts are open, for tests.
    [[nodiscard]] std::size_t openFonts() const;

private:
    using Key = std::pair<std::string, bool>;
    struct Entry {
        TTF_Font* font = nullptr; // null when the file would not open
        int pixelSize = 0;
    };
    std::map<Key, Entry> fonts_;
};

} // namespace su
