#pragma once

// The window's text runtime: font files registered by family, opened by the renderer.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "content/course_content.h"
#include "platform/platform.h"

namespace su {

class SdlText : public TextRuntime {
public:
    // Starts the font engine; ready() tells whether it came up.
    SdlText();
    ~SdlText() override;
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    [[nodiscard]] bool ready() const override { return ready_; }
    bool registerFont(const std::string& family, bool bold, const std::string& asset) override;

    struct FontFile {
        std::string asset;
        // The family has no bold face of its own: the regular face is emboldened.
        bool syntheticBold = false;
    };
    // The file for a family and weight. An unknown family falls back to Verdana, and when
    // that is not registered either, to any registered family.
    [[nodiscard]] std::optional<FontFile> fontFor(const std::string& family, bool bold) const;

    // Where an asset lives: an absolute path stays, anything else is found under the
    // content directory (directly, or in its fonts folder).
    static std::filesystem::path resolve(const std::filesystem::path& contentDir,
                                         const std::string& asset);

private:
    [[nodiscard]] std::optional<FontFile> inFamily(const std::string& family, bool bold) const;

    bool ready_ = false;
    std::map<std::pair<std::string, bool>, std::string> files_;
};

// Whether FreeType opens each of the course's fonts; false, with the file and the
// reason in `error`, when one is not a font it can use (a good first few bytes are not
// enough: every text in that face would be missing from the screens).
bool courseFontsOpen(const CourseContent& content, std::string& error);

// Whether SDL2_ttf, which sets every text the window draws, can be loaded; false, with
// the reason in `error`, when it cannot (the window would show no text at all).
bool fontEngineLoads(std::string& error);

} // namespace su
