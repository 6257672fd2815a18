/*
 * Vets a link's address, then hands it to another program or to SDL, so that the event loop never
 * waits for a browser. On the desktop path an address is checked, perhaps rewritten, turned into a
 * command and spawned; a detached thread then reaps the child and records how it ended. That
 * thread and the opener share the busy state and failure count through shared pointers. The SDL
 * path applies the same address check but keeps its quiet time and failure count in plain members.
 */
#include "backends/sdl/link_opener.h"

#include <fcntl.h>
#include <spawn.h>

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "runtime/log.h"

extern char** environ;

namespace su {

namespace {

std::string schemeOf(const std::string& url)
{
    const auto colon = url.find("://");
    if (colon == std::string::npos) {
        return {};
    }
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

} // namespace

std::vector<char*> spawnArguments(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    return args;
}

XdgLinkOpener::XdgLinkOpener(std::string program) : program_(std::move(program))
{
}

bool XdgLinkOpener::allowed(const std::string& url)
{
    const std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https" && scheme != "market") {
        return false;
    }
    if (url.size() <= scheme.size() + 3) {
        return false;
    }
    // Reading bytes as unsigned keeps UTF-8 bytes from 0x80 up from turning negative and being
    // refused as control characters.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

std::optional<std::vector<std::string>> XdgLinkOpener::commandFor(const std::string& url) const
{
    if (!allowed(url)) {
        return std::nullopt;
    }
    std::string target = url;
    if (schemeOf(url) == "market" && rewrite_) {
        target = rewrite_(url);
        // The rewrite may return anything, so its result must pass the same check before it
        // reaches the command line.
        if (!allowed(target)) {
            return std::nullopt;
        }
    }
    return std::vector<std::string>{program_, target};
}

void XdgLinkOpener::open(const std::string& url)
{
    const auto argv = commandFor(url);
    if (!argv) {
        std::fprintf(stderr,
                     "spanish-unit1: not opening \"%s\": only web and store addresses "
                     "are opened\n",
                     url.c_str());
        return;
    }
    // A tap that comes too soon is dropped, not queued, and counts as neither started nor failed.
    if (busy()) {
        debugLog("not opening " + url + ": the link tapped before is still being opened");
        return;
    }
    if (spawn(*argv)) {
        ++started_;
    }
}

namespace {

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool XdgLinkOpener::busy() const
{
    return busy_->running.load() || steadyMs() < busy_->quietUntilMs.load();
}

namespace {

// The window sleeps until an event comes; an empty one wakes it to show the failure.
void wakeWindow()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    }
}

} // namespace

bool XdgLinkOpener::spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args = spawnArguments(argv);
    // The opener must not read the app's input or write into its output: in drive mode
    // those carry the protocol. What it says goes to standard error instead.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t pid = 0;
    // posix_spawnp looks the program up in PATH and returns the error number itself, hence
    // strerror(rc) and not errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "spanish-unit1: cannot start %s to open %s: %s\n", argv[0].c_str(),
                     argv.back().c_str(), std::strerror(rc));
        ++*failures_;
        wakeWindow();
        return false;
    }
    // The opener may linger while a browser starts; a thread of its own waits for it so
    // the event loop never does.
    busy_->running = true;
    std::thread([pid, failures = failures_, busy = busy_] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The quiet time is stored before running is cleared, so busy() finds no gap between the
        // two.
        busy->quietUntilMs = steadyMs() + kQuietMs;
        busy->running = false;
        // A child killed by a signal counts as a failure too.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++*failures;
            wakeWindow();
        }
    }).detach();
    return true;
}

void SdlUrlOpener::open(const std::string& url)
{
    if (!XdgLinkOpener::allowed(url)) {
        std::fprintf(stderr,
                     "spanish-unit1: not opening \"%s\": only web and store addresses "
                     "are opened\n",
                     url.c_str());
        return;
    }
    if (steadyMs() < quietUntilMs_) {
        debugLog("not opening " + url + ": the link tapped before is still being opened");
        return;
    }
    // SDL hands the address over at once: the system app it starts takes a moment more.
    quietUntilMs_ = steadyMs() + XdgLinkOpener::kQuietMs;
    if (SDL_OpenURL(url.c_str()) != 0) {
        std::fprintf(stderr, "spanish-unit1: cannot open %s: %s\n", url.c_str(), SDL_GetError());
        ++failures_;
    }
}

} // namespace su
