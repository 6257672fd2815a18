#pragma once

// Whether a font file opens, asked of FreeType itself rather than of SDL2_ttf: FreeType
// alone brings four libraries with it, SDL2_ttf ten (HarfBuzz, GLib, Graphite, PCRE and
// theirs besides), so that the drive mode, which sets no text but in a screenshot, can
// check the course's fonts without them. FreeType is loaded the first time it is asked.

#include <string>

namespace su {

// True when FreeType opens `file` as a face and sets it at a text size, as the text
// renderer will; false with the reason in `why` otherwise, or when FreeType itself cannot
// be loaded.
bool fontFileOpens(const std::string& file, std::string& why);

} // namespace su
