#include "market_link.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "backends/sdl/link_opener.h"

extern char** environ;

namespace su {

namespace {

constexpr const char* kMarketSearch = "market://search?q=";
constexpr const char* kWebSearch = "https://play.google.com/store/search?c=apps&q=";

// How long a tap on a store link waits for the look-up begun at start; after that the
// link goes to the web search, which every desktop can open.
constexpr auto kLookupWait = std::chrono::milliseconds(200);
// A look-up tool that has not answered by then is not waited for any longer.
constexpr int kToolTimeoutMs = 5000;

// Runs a program with an argument vector and gives what it printed, or nothing when it
// could not run, failed or took longer than kToolTimeoutMs.
std::optional<std::string> captureOutput(const std::vector<std::string>& argv)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args = spawnArguments(argv);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    std::array<char, 256> buffer{};
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kToolTimeoutMs);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
            timedOut = true;
            break;
        }
        const ssize_t n = read(fds[0], buffer.data(), buffer.size());
        if (n <= 0 || out.size() >= 4096) {
            break;
        }
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (timedOut) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return out;
}

// The answer of the look-up, shared with the thread that finds it. It is never freed: the
// thread may still be waiting for the tool when the app ends.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<bool> hasHandler;
};

Lookup& lookup()
{
    static Lookup* const state = new Lookup;
    return *state;
}

} // namespace

std::string desktopStoreAddress(const std::string& marketUrl,
                                const std::function<bool()>& hasMarketHandler)
{
    const std::string prefix = kMarketSearch;
    if (marketUrl.rfind(prefix, 0) != 0 || hasMarketHandler()) {
        return marketUrl;
    }
    std::string query;
    for (char c : marketUrl.substr(prefix.size())) {
        // The query is the publisher search, "pub:Name"; keep it as one URL component.
        if (c == ':') {
            query += "%3A";
        } else if (c == ' ') {
            query += "%20";
        } else if (c == '&' || c == '#' || c == '?') {
            query += c == '&' ? "%26" : (c == '#' ? "%23" : "%3F");
        } else {
            query += c;
        }
    }
    return std::string(kWebSearch) + query;
}

void startMarketHandlerLookup()
{
    static std::once_flag started;
    std::call_once(started, [] {
        std::thread([] {
            const auto out =
                captureOutput({"xdg-mime", "query", "default", "x-scheme-handler/market"});
            Lookup& l = lookup();
            {
                std::lock_guard lock(l.mutex);
                l.hasHandler = out && out->find(".desktop") != std::string::npos;
            }
            l.done.notify_all();
        }).detach();
    });
}

bool desktopHasMarketHandler()
{
    startMarketHandlerLookup();
    Lookup& l = lookup();
    std::unique_lock lock(l.mutex);
    l.done.wait_for(lock, kLookupWait, [&l] { return l.hasHandler.has_value(); });
    return l.hasHandler.value_or(false);
}

} // namespace su
