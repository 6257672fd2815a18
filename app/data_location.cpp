#include "data_location.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace su {

namespace fs = std::filesystem;

namespace {

bool holdsCourse(const fs::path& dir)
{
    std::error_code ec;
    return fs::is_regular_file(dir / "course.json", ec);
}

fs::path dataHome()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share";
    }
    return {};
}

// The files of a data folder that are the learner's progress: the score and setting
// files, and the store with any damaged copies set aside beside it. Content files and
// folders that an install put in the same place are not.
bool isProgressFile(const fs::directory_entry& entry)
{
    std::error_code ec;
    if (!entry.is_regular_file(ec)) {
        return false;
    }
    const std::string name = entry.path().filename().string();
    return name.starts_with("dataqvt-001-") || name.find(".store.json") != std::string::npos;
}

std::vector<fs::path> progressFiles(const fs::path& dir)
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (isProgressFile(*it)) {
            out.push_back(it->path());
        }
    }
    return out;
}

// Copies `from` over `to` through a temporary file beside it, so that `to` is never
// half-written, and keeps the file's time so that "newer" still means what it did.
bool copyReplacing(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::path temp = to;
    temp += ".moving";
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        return false;
    }
    const auto time = fs::last_write_time(from, ec);
    if (!ec) {
        fs::last_write_time(temp, time, ec);
    }
    fs::rename(temp, to, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool moveFile(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) {
        return true;
    }
    // Another file system: copy, then remove the original only once the copy is whole.
    if (!copyReplacing(from, to)) {
        return false;
    }
    fs::remove(from, ec);
    return true;
}

// The content folder named by the build tree's note beside the program, if there is one:
// its first line, an absolute path.
std::optional<fs::path> buildTreeContentDir(const fs::path& programDir)
{
    std::ifstream note(programDir / kBuildTreeNoteName);
    std::string line;
    if (!note || !std::getline(note, line) || line.empty() || line.front() != '/') {
        return std::nullopt;
    }
    return fs::path(line);
}

} // namespace

std::optional<fs::path> findContentDir(std::vector<fs::path>& tried)
{
    tried.clear();
    if (const char* env = std::getenv("SPANISH_UNIT1_CONTENT"); env != nullptr && *env != '\0') {
        // Asked for by name: no other folder may stand in for it.
        tried.emplace_back(env);
        return holdsCourse(env) ? std::optional<fs::path>(env) : std::nullopt;
    }
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return std::nullopt;
    }
    const auto installed = exe.parent_path().parent_path() / "share" / "spanish-unit1";
    tried.push_back(installed);
    if (holdsCourse(installed)) {
        return installed;
    }
    // The source tree counts only for the program in its build tree, which finds the
    // folder named in the note the build writes beside it: an installed copy has no such
    // note and never depends on the machine it was built on.
    if (const auto source = buildTreeContentDir(exe.parent_path())) {
        tried.push_back(*source);
        if (holdsCourse(*source)) {
            return source;
        }
    }
    return std::nullopt;
}

fs::path defaultDataDir()
{
    const auto home = dataHome();
    return home.empty() ? fs::path(std::string(".") + kAppId) : home / kAppId;
}

fs::path oldDefaultDataDir()
{
    const auto home = dataHome();
    return home.empty() ? fs::path(".spanish-unit1") : home / "spanish-unit1";
}

bool sameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

std::optional<std::string> migrateProgress(const fs::path& oldDir, const fs::path& newDir)
{
    std::error_code ec;
    if (sameFolder(oldDir, newDir) || fs::exists(oldDir / kMovedNoteName, ec)) {
        return std::nullopt;
    }
    const auto old = progressFiles(oldDir);
    if (old.empty()) {
        return std::nullopt;
    }
    fs::create_directories(newDir, ec);
    if (!fs::is_directory(newDir, ec)) {
        return "cannot create " + newDir.string() + " to move the progress in " + oldDir.string() +
               " into; it stays there";
    }

    if (progressFiles(newDir).empty()) {
        int failed = 0;
        for (const auto& file : old) {
            failed += moveFile(file, newDir / file.filename()) ? 0 : 1;
        }
        if (failed != 0) {
            return "moved progress from " + oldDir.string() + " to " + newDir.string() + ", but " +
                   std::to_string(failed) +
                   " file(s) could not be moved and stay in the old folder";
        }
        fs::remove(oldDir, ec); // only when nothing else is in it: an install's content stays
        return "moved progress from " + oldDir.string() + " to " + newDir.string();
    }

    // Both folders hold progress: neither is thrown away, and the newer copy of each
    // file is the one the app goes on with.
    int failed = 0;
    for (const auto& file : old) {
        const auto target = newDir / file.filename();
        const auto oldTime = fs::last_write_time(file, ec);
        if (ec) {
            ++failed;
            continue;
        }
        const auto newTime = fs::last_write_time(target, ec);
        if (!ec && newTime >= oldTime) {
            continue;
        }
        failed += copyReplacing(file, target) ? 0 : 1;
    }
    std::ofstream note(oldDir / kMovedNoteName);
    note << "Spanish Unit 1 now keeps progress in " << newDir.string() << ".\n"
         << "The newer copy of each progress file in this folder was copied there once;\n"
         << "this folder is no longer read and may be deleted.\n";
    note.close();
    std::string message = "progress found both in " + oldDir.string() + " and in " +
                          newDir.string() + "; kept the newer copy of each file in " +
                          newDir.string() + " and left " + oldDir.string() + " in place";
    if (failed != 0) {
        message += " (" + std::to_string(failed) + " file(s) could not be copied)";
    }
    if (!note) {
        message += "; the note that marks it as read could not be written, so this may repeat";
    }
    return message;
}

} // namespace su
