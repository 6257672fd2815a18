#include "market_link.h"

#include <array>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace su {

namespace {

constexpr const char* kMarketSearch = "market://search?q=";
constexpr const char* kWebSearch = "https://play.google.com/store/search?c=apps&q=";

// Runs a program with an argument vector and gives what it printed, or nothing when it
// could not run or failed.
std::optional<std::string> captureOutput(const std::vector<std::string>& argv)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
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
    ssize_t n = 0;
    while ((n = read(fds[0], buffer.data(), buffer.size())) > 0 && out.size() < 4096) {
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return out;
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

bool desktopHasMarketHandler()
{
    static const bool has = [] {
        const auto out = captureOutput({"xdg-mime", "query", "default", "x-scheme-handler/market"});
        return out && out->find(".desktop") != std::string::npos;
    }();
    return has;
}

} // namespace su
