#pragma once

// The system's fonts, as the desktop's font configuration (fontconfig) knows them: the
// fonts an installed copy of the app uses when its content folder ships none.

#include "content/course_content.h"

#include <memory>
#include <optional>
#include <string>

namespace su {

// Look-ups in the system's fonts that share one fontconfig configuration, loaded at the
// first look-up and dropped with the object: loading it reads some thirty configuration
// files, which the start would otherwise do for each weight of the course's font.
class SystemFonts {
public:
    SystemFonts();
    ~SystemFonts();
    SystemFonts(const SystemFonts&) = delete;
    SystemFonts& operator=(const SystemFonts&) = delete;

    // The file of the system's upright, normal-width font of `family`, in its regular or
    // bold weight; nothing when fontconfig knows no such font. Wherever the system keeps
    // its fonts (Debian's /usr/share/fonts/truetype/dejavu, Fedora's
    // /usr/share/fonts/dejavu-sans-fonts, a user's ~/.local/share/fonts), fontconfig's
    // configuration says where to look.
    std::optional<std::string> find(const std::string& family, bool bold);
    // find() as the course reader asks it, for either weight; this object must outlive it.
    SystemFontFinder finder();

private:
    struct Config;
    std::unique_ptr<Config> config_;
    bool tried_ = false;
};

} // namespace su
