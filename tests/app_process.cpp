/*
 * Starts a program with its three standard streams on pipes and talks to it from a single thread.
 * Text to send collects in a queue; the pump loop writes it out and reads both outputs, so nothing
 * moves unless pump runs, directly or through wait. Waiting closes the input, drains the outputs
 * and only then reaps the child, after which later calls return the stored status. The free
 * functions near the end wrap this into one-shot runs: start, send, close, wait, copy the results.
 */
#include "app_process.h"

#include "course_fixture.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace su::test {
namespace {

namespace fs = std::filesystem;

// Copies this process's environment without the names to be unset or replaced, then adds the new
// values. A name in both lists is therefore set, and dropping the old entry first keeps a name
// from standing twice.
std::vector<std::string> childEnvironment(const ProcessOptions& options)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced =
            std::count(options.unsetEnv.begin(), options.unsetEnv.end(), name) != 0 ||
            std::any_of(options.setEnv.begin(), options.setEnv.end(),
                        [&name](const auto& kv) { return kv.first == name; });
        if (!replaced) {
            env.push_back(entry);
        }
    }
    for (const auto& [name, value] : options.setEnv) {
        env.push_back(name + "=" + value);
    }
    return env;
}

// The result points into the strings themselves, so it is good only while they live unchanged. The
// closing null is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

// Close-on-exec keeps the raw ends out of the child. If it inherited the write end of its own
// input, it would never see end of file there.
void makePipe(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
}

// Resetting to -1 makes a second close do nothing, instead of hitting whatever descriptor has
// since been given that number.
void closeFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

AppProcess::AppProcess(const ProcessOptions& options)
{
    // A child that dies while its input is being written must not take the test with it.
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> argv{options.program.empty() ? std::string(SU_APP_BINARY)
                                                          : options.program.string()};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env = childEnvironment(options);
    auto argvPtrs = pointers(argv);
    auto envPtrs = pointers(env);

    int inPipe[2];
    int outPipe[2];
    int errPipe[2];
    makePipe(inPipe);
    makePipe(outPipe);
    makePipe(errPipe);

    if (!options.fileSizeLimit && !options.gid && !options.uid) {
        // The common case needs nothing done between fork and exec: posix_spawn starts the
        // child without copying this process's page tables, which a crash test's hundreds
        // of starts would otherwise pay each time.
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
        ::posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        ::posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        const int failed =
            ::posix_spawn(&pid_, argvPtrs[0], &actions, nullptr, argvPtrs.data(), envPtrs.data());
        ::posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            for (int* fds : {inPipe, outPipe, errPipe}) {
                ::close(fds[0]);
                ::close(fds[1]);
            }
            throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
        }
    } else {
        pid_ = ::fork();
        if (pid_ < 0) {
            throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        }
        if (pid_ == 0) {
            // Only async-signal-safe calls from here to exec.
            ::dup2(inPipe[0], 0);
            ::dup2(outPipe[1], 1);
            ::dup2(errPipe[1], 2);
            // An ignored signal stays ignored through exec, so this setting still holds in the
            // started program.
            if (options.fileSizeLimit) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            // The group goes first: once the user id has been given up, the process may no longer
            // change its groups. Clearing the extra groups keeps root's memberships from following
            // the child.
            if (options.gid && (::setgroups(0, nullptr) != 0 || ::setgid(*options.gid) != 0)) {
                ::_exit(126);
            }
            if (options.uid && ::setuid(*options.uid) != 0) {
                ::_exit(126);
            }
            ::execve(argvPtrs[0], argvPtrs.data(), envPtrs.data());
            ::_exit(127);
        }
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    in_ = inPipe[1];
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    // A blocking write larger than the pipe's free space would stall here while the child, blocked
    // on its own full output, waited for us to read.
    for (int fd : {in_, outFd_, errFd_}) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
}

AppProcess::~AppProcess()
{
    // A test that fails early may leave the child running. It is killed and reaped here so that
    // neither it nor a zombie outlives the object.
    if (!waited_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
    closeFd(in_);
    closeFd(outFd_);
    closeFd(errFd_);
}

void AppProcess::send(const std::string& text)
{
    pendingIn_ += text;
}

void AppProcess::closeInput()
{
    closeWhenDrained_ = true;
    if (pendingIn_.empty()) {
        closeFd(in_);
    }
}

// Each round checks for closed outputs first, then the line count, then the clock, so outputs
// already closed are reported as true even past the deadline. The count runs from the child's
// start, not from this call: after 3 lines, ask for 4 to wait for one more.
bool AppProcess::pump(Clock::time_point until, std::size_t lines)
{
    char buffer[65536];
    for (;;) {
        if (outFd_ < 0 && errFd_ < 0) {
            return true;
        }
        if (newlines_ >= lines) {
            return false;
        }
        // Compared as time points, so that a wait shorter than a millisecond ends on time.
        const auto now = Clock::now();
        if (now >= until) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        pollfd fds[3];
        nfds_t n = 0;
        if (in_ >= 0 && !pendingIn_.empty()) {
            fds[n++] = {in_, POLLOUT, 0};
        }
        if (outFd_ >= 0) {
            fds[n++] = {outFd_, POLLIN, 0};
        }
        if (errFd_ >= 0) {
            fds[n++] = {errFd_, POLLIN, 0};
        }
        // With less than a millisecond left the count is 0 and poll returns at once, so the loop
        // turns until the clock test ends it. Longer waits go in slices of at most 1000 ms.
        const int ready = ::poll(fds, n, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        for (nfds_t i = 0; ready > 0 && i < n; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == in_) {
                const ssize_t w = ::write(in_, pendingIn_.data(), pendingIn_.size());
                if (w > 0) {
                    pendingIn_.erase(0, static_cast<std::size_t>(w));
                } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                    pendingIn_.clear(); // the child closed its input: nothing more to say
                }
                if (pendingIn_.empty() && closeWhenDrained_) {
                    closeFd(in_);
                }
                continue;
            }
            int& fd = fds[i].fd == outFd_ ? outFd_ : errFd_;
            std::string& sink = &fd == &outFd_ ? out_ : err_;
            const ssize_t r = ::read(fd, buffer, sizeof buffer);
            if (r > 0) {
                sink.append(buffer, static_cast<std::size_t>(r));
                if (&fd == &outFd_) {
                    newlines_ += static_cast<std::size_t>(std::count(buffer, buffer + r, '\n'));
                }
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                closeFd(fd);
            }
        }
    }
}

void AppProcess::kill()
{
    if (!waited_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
    }
}

// Closing the input lets a child that reads to end of file finish. The outputs are drained before
// waitpid because a child blocked on a full pipe would never exit.
int AppProcess::wait(Clock::time_point until)
{
    if (waited_) {
        return status_;
    }
    closeInput();
    if (!pump(until)) {
        ::kill(pid_, SIGKILL); // the child outlived the test's patience
        pump(Clock::now() + std::chrono::seconds(5));
    }
    ::waitpid(pid_, &status_, 0);
    waited_ = true;
    return status_;
}

// Text after the last newline is left out, while empty lines are kept.
std::vector<std::string> AppProcess::outLines() const
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        const auto nl = out_.find('\n', from);
        if (nl == std::string::npos) {
            return lines;
        }
        lines.push_back(out_.substr(from, nl - from));
        from = nl + 1;
    }
}

std::size_t AppProcess::outLineCount() const
{
    return newlines_;
}

bool ProcessResult::exited() const
{
    return WIFEXITED(status);
}

int ProcessResult::exitCode() const
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProcessResult runApp(const ProcessOptions& options, const std::string& input)
{
    AppProcess child(options);
    child.send(input);
    child.closeInput();
    ProcessResult result;
    result.status = child.wait();
    result.lines = child.outLines();
    result.err = child.err();
    return result;
}

ProcessResult runDrive(const std::string& dataDir, const std::vector<std::string>& commands,
                       ProcessOptions options)
{
    options.args.insert(options.args.begin(), {"--drive", "--data-dir", dataDir, "--seed", "7"});
    std::string input;
    for (const auto& c : commands) {
        input += c + "\n";
    }
    input += "quit\n";
    return runApp(options, input);
}

// The options are changed only after a trial run as that user has ended with exit code 0, so a
// returned reason leaves them as they were. The trial sends just `quit`.
std::string runAsOrdinaryUser(ProcessOptions& options)
{
    if (::geteuid() != 0) {
        return "";
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        return "there is no unprivileged user \"nobody\" to run the app as (create one with "
               "useradd)";
    }
    ProcessOptions probe;
    probe.uid = nobody->pw_uid;
    probe.gid = nobody->pw_gid;
    // The user must be able to start the program and read its content from where it lies.
    const TempDir data;
    const ProcessResult run = runDrive(data.path().string(), {}, probe);
    if (run.exitCode() != 0) {
        return "the user \"nobody\" cannot run " + std::string(SU_APP_BINARY) +
               " with its content from here (exit " + std::to_string(run.exitCode()) + ")";
    }
    options.uid = probe.uid;
    options.gid = probe.gid;
    return "";
}

// Unlike outLines, this keeps a last line that has no newline after it.
std::vector<std::string> nonEmptyLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        auto nl = text.find('\n', from);
        if (nl == std::string::npos) {
            nl = text.size();
        }
        if (nl > from) {
            lines.push_back(text.substr(from, nl - from));
        }
        from = nl + 1;
    }
    return lines;
}

} // namespace su::test
