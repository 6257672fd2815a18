#include "data_location.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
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

bool isProgressName(const std::string& name)
{
    return name.starts_with("dataqvt-001-") || name.find(".store.json") != std::string::npos;
}

// A folder opened once, whose files are then reached through it by name alone: no file
// that the move reads, writes, renames or notes is ever reached through a symbolic link,
// so that a link planted in either folder cannot send a write outside them.
class Folder {
public:
    explicit Folder(const fs::path& dir)
        : path_(dir), fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~Folder()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    [[nodiscard]] bool open() const { return fd_ >= 0; }
    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] const fs::path& path() const { return path_; }

    // What stands under `name`, the link itself when it is one.
    [[nodiscard]] std::optional<struct stat> entry(const std::string& name) const
    {
        struct stat st {};
        if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return std::nullopt;
        }
        return st;
    }

    // The names in the folder, in no particular order.
    [[nodiscard]] std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        const int copy = ::dup(fd_);
        DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
        if (d == nullptr) {
            if (copy >= 0) {
                ::close(copy);
            }
            return out;
        }
        ::rewinddir(d);
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                out.push_back(name);
            }
        }
        ::closedir(d);
        return out;
    }

private:
    fs::path path_;
    int fd_;
};

bool isLink(const std::optional<struct stat>& st)
{
    return st && S_ISLNK(st->st_mode);
}

bool isRegular(const std::optional<struct stat>& st)
{
    return st && S_ISREG(st->st_mode);
}

bool newer(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Copies `name` from one folder over the same name in the other through a temporary file
// of its own beside it, so that the copy is never half-written, keeping the file's time
// so that "newer" still means what it did.
bool copyReplacing(const Folder& from, const Folder& to, const std::string& name)
{
    const int in = ::openat(from.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    std::random_device random;
    std::string temp;
    int out = -1;
    for (int attempt = 0; attempt < 8 && out < 0; ++attempt) {
        temp = name + ".moving" + std::to_string(random());
        // A new file only: whatever stands under the name, a link too, is never opened.
        out = ::openat(to.fd(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0644);
    }
    bool ok = out >= 0;
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        ok = got > 0 && ::write(out, buffer, static_cast<std::size_t>(got)) == got;
    }
    ::close(in);
    if (out >= 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ok = ok && ::futimens(out, times) == 0 && ::fsync(out) == 0;
        ok = ::close(out) == 0 && ok;
    }
    // The target is a name of the folder's own: a link found there was left alone before.
    ok = ok && ::renameat(to.fd(), temp.c_str(), to.fd(), name.c_str()) == 0;
    if (!ok && out >= 0) {
        ::unlinkat(to.fd(), temp.c_str(), 0);
    }
    return ok;
}

bool moveFile(const Folder& from, const Folder& to, const std::string& name)
{
    if (::renameat(from.fd(), name.c_str(), to.fd(), name.c_str()) == 0) {
        return true;
    }
    // Another file system: copy, then remove the original only once the copy is whole.
    if (errno != EXDEV || !copyReplacing(from, to, name)) {
        return false;
    }
    ::unlinkat(from.fd(), name.c_str(), 0);
    return true;
}

// Writes the note that marks the old folder as read, never through a link.
bool writeNote(const Folder& dir, const std::string& text)
{
    const int fd = ::openat(dir.fd(), kMovedNoteName,
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::close(fd) == 0 && ok;
    return ok;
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

fs::path programDir()
{
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

std::optional<fs::path> sourceTreeOf(const fs::path& contentDir)
{
    const char* env = std::getenv("SPANISH_UNIT1_CONTENT");
    if (env != nullptr && *env != '\0') {
        return std::nullopt; // a folder named by hand: no telling what holds it
    }
    const auto dir = programDir();
    const auto noted = dir.empty() ? std::nullopt : buildTreeContentDir(dir);
    if (!noted || !sameFolder(*noted, contentDir)) {
        return std::nullopt;
    }
    std::error_code ec;
    const auto source = fs::weakly_canonical(*noted, ec).parent_path();
    if (ec || source.empty() || !fs::is_regular_file(source / "CMakeLists.txt", ec)) {
        return std::nullopt;
    }
    return source;
}

fs::path defaultDataDir()
{
    const auto home = dataHome();
    return home.empty() ? fs::path() : home / kAppId;
}

fs::path oldDefaultDataDir()
{
    const auto home = dataHome();
    return home.empty() ? fs::path() : home / "spanish-unit1";
}

bool insideFolder(const fs::path& dir, const fs::path& folder)
{
    std::error_code ec;
    const fs::path d = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    const fs::path f = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec || f.empty()) {
        return sameFolder(dir, folder);
    }
    auto di = d.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++di) {
        if (fi->empty() && std::next(fi) == f.end()) {
            break; // a trailing separator
        }
        if (di == d.end() || *di != *fi) {
            return false;
        }
    }
    return true;
}

std::string progressMoveNotice(const std::string& report, const fs::path& oldDir,
                               const fs::path& newDir)
{
    // The home folder as "~", as the learner knows it, so that the sentence fits.
    const auto shown = [](const fs::path& dir) {
        const char* home = std::getenv("HOME");
        const std::string text = dir.string();
        if (home != nullptr && *home == '/') {
            const std::string prefix = fs::path(home).lexically_normal().string() + "/";
            if (text.starts_with(prefix)) {
                return "~/" + text.substr(prefix.size());
            }
        }
        return text;
    };
    const bool incomplete =
        report.starts_with("cannot") || report.find("could not be") != std::string::npos;
    if (incomplete) {
        return "Some of your earlier progress could not be moved; it stays in " + shown(oldDir);
    }
    return "Your earlier progress is now kept in " + shown(newDir);
}

bool sameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

namespace {

// The two folders of a move of progress, and what the move has met on the way.
struct ProgressMove {
    const fs::path& oldDir;
    const fs::path& newDir;
    const Folder& from;
    const Folder& to;
    // The progress files of the old folder, by name.
    std::vector<std::string> old;
    // Those of them that can be moved: not under a link's name in the new folder.
    std::vector<std::string> movable;
    // The links that stand in for a progress file or the note, in either folder: those are
    // left as they are and named once in the message.
    std::vector<std::string> links;

    [[nodiscard]] std::string linksSaid() const
    {
        std::string said;
        for (const auto& l : links) {
            said += (said.empty() ? "" : ", ") + l;
        }
        return links.empty()
                   ? std::string()
                   : "; left alone the symbolic link(s) " + said + ", which the app never follows";
    }
};

// The progress files of the old folder, sorted; its links that stand in for one or for
// the note go onto `links`.
std::vector<std::string> findOldProgress(const Folder& from, const fs::path& oldDir,
                                         std::vector<std::string>& links)
{
    std::vector<std::string> old;
    for (const auto& name : from.names()) {
        const auto st = from.entry(name);
        if ((isProgressName(name) || name == kMovedNoteName) && isLink(st)) {
            links.push_back((oldDir / name).string());
        } else if (isProgressName(name) && isRegular(st)) {
            old.push_back(name);
        }
    }
    std::sort(old.begin(), old.end());
    return old;
}

// Whether the new folder holds progress already; notes its links under progress names.
// A link there under a progress file's name is never replaced or written through: that
// file stays where it is.
bool findNewProgress(ProgressMove& move)
{
    bool holdsProgress = false;
    for (const auto& name : move.to.names()) {
        const auto st = move.to.entry(name);
        holdsProgress = holdsProgress || (isProgressName(name) && isRegular(st));
        if (isProgressName(name) && isLink(st)) {
            move.links.push_back((move.newDir / name).string());
        }
    }
    for (const auto& name : move.old) {
        if (!isLink(move.to.entry(name))) {
            move.movable.push_back(name);
        }
    }
    return holdsProgress;
}

// The new folder holds no progress: the old files move there, and the old folder goes
// once it is empty.
std::string moveAll(const ProgressMove& move)
{
    int failed = static_cast<int>(move.old.size() - move.movable.size());
    for (const auto& name : move.movable) {
        failed += moveFile(move.from, move.to, name) ? 0 : 1;
    }
    const std::string moved =
        "moved progress from " + move.oldDir.string() + " to " + move.newDir.string();
    if (failed != 0) {
        return moved + ", but " + std::to_string(failed) +
               " file(s) could not be moved and stay in the old folder" + move.linksSaid();
    }
    std::error_code ec;
    fs::remove(move.oldDir, ec); // only when nothing else is in it: an install's content stays
    return moved + move.linksSaid();
}

// Both folders hold progress: neither is thrown away, and the newer copy of each file is
// the one the app goes on with; the old folder gets a note that it is no longer read.
std::string keepNewer(const ProgressMove& move)
{
    int failed = static_cast<int>(move.old.size() - move.movable.size());
    for (const auto& name : move.movable) {
        const auto oldSt = move.from.entry(name);
        const auto newSt = move.to.entry(name);
        if (!oldSt) {
            ++failed;
            continue;
        }
        if (newSt && !newer(*oldSt, *newSt)) {
            continue;
        }
        failed += copyReplacing(move.from, move.to, name) ? 0 : 1;
    }
    const std::string oldName = move.oldDir.string();
    const std::string newName = move.newDir.string();
    const bool noted =
        writeNote(move.from, "Spanish Unit 1 now keeps progress in " + newName +
                                 ".\nThe newer copy of each progress file in this folder was "
                                 "copied there once;\nthis folder is no longer read and may be "
                                 "deleted.\n");
    std::string message = "progress found both in " + oldName + " and in " + newName +
                          "; kept the newer copy of each file in " + newName + " and left " +
                          oldName + " in place";
    if (failed != 0) {
        message += " (" + std::to_string(failed) + " file(s) could not be copied)";
    }
    if (!noted) {
        message += "; the note that marks it as read could not be written, so this may repeat";
    }
    return message + move.linksSaid();
}

} // namespace

std::optional<std::string> migrateProgress(const fs::path& oldDir, const fs::path& newDir)
{
    if (sameFolder(oldDir, newDir)) {
        return std::nullopt;
    }
    const Folder from(oldDir);
    if (!from.open() || isRegular(from.entry(kMovedNoteName))) {
        return std::nullopt;
    }
    std::vector<std::string> links;
    std::vector<std::string> old = findOldProgress(from, oldDir, links);
    if (old.empty()) {
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(newDir, ec);
    const Folder to(newDir);
    if (!to.open()) {
        return "cannot create " + newDir.string() + " to move the progress in " + oldDir.string() +
               " into; it stays there";
    }
    ProgressMove move{oldDir, newDir, from, to, std::move(old), {}, std::move(links)};
    return findNewProgress(move) ? keepNewer(move) : moveAll(move);
}

} // namespace su
