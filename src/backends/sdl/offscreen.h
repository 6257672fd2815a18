#pragma once

// The stage drawn without a window, by the same renderer the window uses: screenshots in
// drive mode, and pixels for the tests. Needs no display.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/display.h"

namespace su {

class SdlText;

struct StagePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // row by row, 0xAARRGGBB

    [[nodiscard]] std::uint32_t at(int x, int y) const
    {
        return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
    }
};

// The stage at `scale` device pixels per stage pixel (480 x 800 at 1.0) on the navy
// background. On failure returns false and, when given, says why in `error`.
bool renderStageToSurface(DisplayObject& root, const SdlText& fonts,
                          const std::filesystem::path& contentDir, StagePixels& out,
                          double scale = 1.0, std::string* error = nullptr);

bool renderStageToPng(DisplayObject& root, const SdlText& fonts,
                      const std::filesystem::path& contentDir, const std::filesystem::path& out,
                      double scale = 1.0, std::string* error = nullptr);

} // namespace su
