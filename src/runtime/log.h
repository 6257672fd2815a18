#pragma once

#include <string_view>

namespace su {

// The app's own log on standard error. Debug trace lines (drawn numbers, counts, file
// paths and contents) appear only when verbose output was asked for.
void setVerboseLog(bool on);
[[nodiscard]] bool verboseLog();
void debugLog(std::string_view line);
void errorLog(std::string_view line);

} // namespace su
