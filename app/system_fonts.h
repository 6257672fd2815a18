#pragma once

// The system's fonts, as the desktop's font configuration (fontconfig) knows them: the
// fonts an installed copy of the app uses when its content folder ships none.

#include <optional>
#include <string>

namespace su {

// The file of the system's upright, normal-width font of `family`, in its regular or bold
// weight; nothing when fontconfig knows no such font. Wherever the system keeps its fonts
// (Debian's /usr/share/fonts/truetype/dejavu, Fedora's /usr/share/fonts/dejavu-sans-fonts,
// a user's ~/.local/share/fonts), fontconfig's configuration says where to look.
std::optional<std::string> findSystemFont(const std::string& family, bool bold);

} // namespace su
