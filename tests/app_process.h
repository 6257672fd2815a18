#pragma once

// The real program run as a child process, for the tests that must see what only a
// process shows: its exit status, its standard error, a kill at a random moment, a user
// without the rights to its data directory.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace su::test {

struct ProcessOptions {
    std::filesystem::path program; // the built program when empty
    std::vector<std::string> args; // after the program's name
    std::vector<std::pair<std::string, std::string>> setEnv;
    std::vector<std::string> unsetEnv;
    // Run as this user and group instead of the test's own (the test must be root).
    std::optional<uid_t> uid;
    std::optional<gid_t> gid;
    // A limit on the size of every file the child writes; writes beyond it fail with
    // EFBIG instead of killing the child.
    std::optional<std::size_t> fileSizeLimit;
};

class AppProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts SU_APP_BINARY with the options.
    explicit AppProcess(const ProcessOptions& options);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Queues text for the child's standard input; it is written as the child reads.
    void send(const std::string& text);
    // Closes standard input once everything queued has been written.
    void closeInput();

    // Moves data in and out until `until`, until the child's standard output has
    // `lines` complete lines, or until both its outputs are closed, whichever is first.
    // Returns whether the outputs are closed.
    bool pump(Clock::time_point until, std::size_t lines = static_cast<std::size_t>(-1));

    // Sends SIGKILL; the child ends at once, whatever it was doing.
    void kill();
    // Collects what is left of the outputs and waits for the child to end. Returns the
    // raw wait status.
    int wait(Clock::time_point until = Clock::now() + std::chrono::minutes(2));

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] const std::string& out() const { return out_; }
    [[nodiscard]] const std::string& err() const { return err_; }
    // The complete lines of standard output so far.
    [[nodiscard]] std::vector<std::string> outLines() const;
    [[nodiscard]] std::size_t outLineCount() const;

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    bool closeWhenDrained_ = false;
    bool waited_ = false;
    int status_ = 0;
    std::string pendingIn_;
    std::string out_;
    std::string err_;
    std::size_t newlines_ = 0;
};

struct ProcessResult {
    int status = 0; // raw wait status
    std::vector<std::string> lines;
    std::string err;
    [[nodiscard]] bool exited() const;
    [[nodiscard]] int exitCode() const; // -1 when killed by a signal
};

// Runs the program with `input` on its standard input and collects everything.
ProcessResult runApp(const ProcessOptions& options, const std::string& input = "");

// Drive mode on a data directory, fed `commands` one a line, then `quit`.
ProcessResult runDrive(const std::string& dataDir, const std::vector<std::string>& commands,
                       ProcessOptions options = {});

// Makes `options` run the program as an ordinary user when the test runs as root, who
// reads and writes whatever it likes. Returns why that cannot be done here, or "" when
// it is done (or not needed).
std::string runAsOrdinaryUser(ProcessOptions& options);

// The lines of `text` that are not empty.
std::vector<std::string> nonEmptyLines(const std::string& text);

} // namespace su::test
