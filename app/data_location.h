#pragma once

// Where the program finds its content and keeps the learner's progress, and the one-time
// move of progress from the folder older versions kept it in (which an install into
// ~/.local shared with the content).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace su {

inline constexpr const char* kAppId = "io.github.spanishunit1.SpanishUnit1";

// The content folder: SPANISH_UNIT1_CONTENT when set, else ../share/spanish-unit1 beside
// the program, else (only for the program in its own build tree, which has a note
// kBuildTreeNoteName beside it) the source tree's.
// Nothing when none of them holds a course; `tried` lists every place looked at.
std::optional<std::filesystem::path> findContentDir(std::vector<std::filesystem::path>& tried);

// The source tree that `contentDir` belongs to, known only for the program in its build
// tree: the folder holding the content folder that the build's note names, when it holds
// the project's CMakeLists.txt. Nothing for an installed program or a content folder
// named by SPANISH_UNIT1_CONTENT.
std::optional<std::filesystem::path> sourceTreeOf(const std::filesystem::path& contentDir);
// The folder the running program stands in (for a program in its build tree, that tree).
std::filesystem::path programDir();

// $XDG_DATA_HOME/<app id>, or ~/.local/share/<app id>: a folder no install prefix holds.
// Empty when neither XDG_DATA_HOME nor HOME says where that is.
std::filesystem::path defaultDataDir();
// The folder older versions kept progress in: $XDG_DATA_HOME/spanish-unit1.
std::filesystem::path oldDefaultDataDir();

// Whether two paths name the same folder (false when either does not exist).
bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether `dir` is `folder` or lies inside it, as the paths resolve (a part of `dir` that
// does not exist yet counts as written).
bool insideFolder(const std::filesystem::path& dir, const std::filesystem::path& folder);

// Brings progress from `oldDir` into `newDir` once. When only the old folder holds
// progress, its progress files are moved over and the folder removed if nothing else is
// left in it. When both hold progress, the newer copy of each file is kept in the new
// folder, the old folder stays as it is and a note in it marks it as read, so that the
// merge happens, and is reported, only once. Returns what was done, for the learner, or
// nothing when there was nothing to do.
std::optional<std::string> migrateProgress(const std::filesystem::path& oldDir,
                                           const std::filesystem::path& newDir);

// The note the build writes beside the program in the build tree, naming the source
// tree's content folder.
inline constexpr const char* kBuildTreeNoteName = "spanish-unit1.content-dir";

// What the window tells the learner of a move of progress, in one sentence short enough
// for its notice: where the progress now is, or, when some of it could not be brought
// over, where that part stays. `report` is what migrateProgress returned.
std::string progressMoveNotice(const std::string& report, const std::filesystem::path& oldDir,
                               const std::filesystem::path& newDir);

// The name of the note left in an old folder whose progress was merged.
inline constexpr const char* kMovedNoteName = "MOVED.txt";

} // namespace su
