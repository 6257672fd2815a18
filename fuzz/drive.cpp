// The drive protocol's command parser on any input, one command a line, against the whole
// app: every line gets exactly one line of JSON back, an object with "ok", and a refusal
// says why. Screenshots are left out, since they write wherever they are told, and waits
// are kept to five seconds of the app's clock, since a longer one only makes the clock run.

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/types.h>
#include <unistd.h>

#include "drive.h"
#include "headless_session.h"

namespace {

constexpr std::size_t kMostLines = 256;
constexpr long long kLongestWaitMs = 5000;

const su::CourseContent& content()
{
    static const su::CourseContent loaded = [] {
        std::string error;
        auto c = su::loadCourseContent(SU_SOURCE_CONTENT_DIR, error);
        if (!c) {
            std::fprintf(stderr, "the course content does not load: %s\n", error.c_str());
            std::abort();
        }
        return std::move(*c);
    }();
    return loaded;
}

constexpr const char* kFolderPrefix = "su-fuzz-drive-";

// The process that made a folder named su-fuzz-drive-PID-XXXXXX, or 0 for another name.
pid_t ownerOf(const std::string& name)
{
    const std::string prefix = kFolderPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return 0;
    }
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    return pid > 0 && *end == '-' ? static_cast<pid_t>(pid) : 0;
}

// Removes the folders that runs which are gone left behind: a run stopped by a signal, a
// timeout or a crash ends without its exit handlers, and its watcher may have been stopped
// with it.
void removeFoldersOfEndedRuns(const std::filesystem::path& root)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        const pid_t owner = ownerOf(entry.path().filename().string());
        if (owner != 0 && ::kill(owner, 0) != 0 && errno == ESRCH && entry.is_directory(ec) &&
            !entry.is_symlink(ec)) {
            std::filesystem::remove_all(entry.path(), ec);
        }
    }
}

// Starts a process that removes `folder` once this one has ended, however it ends: it
// waits on a pipe whose only writer is this process, which the system closes at its end.
// It stays out of the terminal's process group and ignores the interrupt, so that the
// Ctrl-C that stops the fuzzer does not stop it first.
void removeAtTheEnd(const std::string& folder)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return; // the next run's sweep removes it
    }
    // Made before the fork: the child only waits and starts rm.
    const char* argv[] = {"rm", "-rf", "--", folder.c_str(), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[1]);
        ::setpgid(0, 0);
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGTERM, SIG_IGN);
        char byte = 0;
        for (;;) {
            const ssize_t n = ::read(ends[0], &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) {
                break; // this process has ended (or the pipe failed): remove now
            }
        }
        ::execv("/bin/rm", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(ends[0]);
    // The write end stays open, unused, until this process ends.
}

// One data directory for the whole run, emptied before each input. It is removed at the
// end of the run, whether the run returns, is interrupted, times out or crashes.
class DataDir {
public:
    DataDir()
    {
        const std::filesystem::path shm = "/dev/shm";
        const auto root =
            ::access(shm.c_str(), W_OK) == 0 ? shm : std::filesystem::temp_directory_path();
        removeFoldersOfEndedRuns(root);
        std::string pattern =
            (root / (kFolderPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
        removeAtTheEnd(path.string());
    }
    ~DataDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    std::filesystem::path path;
};

const std::filesystem::path& dataDir()
{
    static const DataDir dir;
    return dir.path;
}

void mustHold(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// The line as it goes to the app, or nothing for a line left out.
std::optional<std::string> admitted(const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    std::string argument;
    words >> command >> argument;
    if (command == "screenshot") {
        return std::nullopt;
    }
    if (command == "wait") {
        char* end = nullptr;
        const long long ms = std::strtoll(argument.c_str(), &end, 10);
        if (!argument.empty() && *end == '\0' && ms > kLongestWaitMs) {
            return "wait " + std::to_string(kLongestWaitMs);
        }
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
    su::HeadlessSession session(content(), dataDir(), 1);
    session.launch();
    su::DriveSession drive(session);

    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t from = 0;
    for (std::size_t n = 0; n < kMostLines && from <= input.size(); ++n) {
        auto nl = input.find('\n', from);
        if (nl == std::string::npos) {
            nl = input.size();
        }
        const auto line = admitted(input.substr(from, nl - from));
        from = nl + 1;
        if (!line) {
            continue;
        }
        const std::string answer = drive.handle(*line);
        mustHold(answer.find('\n') == std::string::npos);
        const auto parsed = nlohmann::json::parse(answer, nullptr, false);
        mustHold(parsed.is_object() && parsed.contains("ok") && parsed["ok"].is_boolean());
        mustHold(parsed["ok"] == true || (parsed.contains("error") && parsed["error"].is_string()));
    }
    return 0;
}
