/*
 * Turns a script file into a list of steps and plays them on the scheduler it is given.
 * scriptFromEnvironment() makes the player, and load() checks the whole file first, so a bad line
 * near its end refuses the script before any step has run. After that, start() passes the skipped
 * time and hands over to runOn(), which carries out steps until it meets a wait; that wait's timer
 * later posts another runOn(), which resumes at next_. Drive commands go through
 * executeDriveCommand() with the player itself as their target, while key presses go to the
 * function held in desktopKeys_.
 */
#include "script_player.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "drive_command.h"
#include "runtime/log.h"

namespace su {

namespace {

constexpr const char* kScriptVariable = "SPANISH_UNIT1_SCRIPT";

// The learner's commands, and screenshots of the window; the others (state, restart)
// make no sense in a run on the real clock.
bool learnerCommand(const DriveCommand& c)
{
    using Verb = DriveCommand::Verb;
    switch (c.verb) {
    case Verb::Tap:
    case Verb::TapAt:
    case Verb::Key:
    case Verb::KeyDown:
    case Verb::KeyUp:
    case Verb::Swipe:
    case Verb::Quit:
    case Verb::Screenshot:
        return true;
    case Verb::Wait:
        return c.ms <= std::numeric_limits<int>::max(); // the window's timers take an int
    default:
        return false;
    }
}

} // namespace

ScriptPlayer::ScriptPlayer(Scheduler& scheduler, KeyEvents& keys, Gestures& gestures,
                           AppControl& app, CourseTimeline& course)
    : scheduler_(scheduler), keys_(keys), gestures_(gestures), app_(app), course_(course)
{
}

namespace {

// Closes a file when it goes.
struct FileCloser {
    // Takes over an open descriptor, so it is made only after open() has succeeded; copying is
    // barred because two owners would close the same number twice.
    explicit FileCloser(int file) : fd(file) {}
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;
    ~FileCloser() { ::close(fd); }
    int fd;
};

// The whole of the script file into `text`. It is opened without waiting, so that a pipe
// with no writer or a device cannot hold up the start; only a plain file is read, and no
// more of it than the limits allow.
bool readScriptText(const std::filesystem::path& file, std::string& text, std::string& error)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = file.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    const FileCloser closer{fd};
    const std::string tooLarge =
        file.string() + ": is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
    struct stat st {};
    // Asked of the open descriptor rather than the path, so the file that is checked is the one
    // that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error =
            file.string() + (S_ISDIR(st.st_mode) ? ": is a folder, not a script file"
                                                 : ": is not a plain file (a pipe or a device)");
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxScriptBytes) {
        error = tooLarge;
        return false;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = file.string() + ": cannot be read (" + std::strerror(errno) + ")";
            return false;
        }
        if (got == 0) {
            return true;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        // Checked again while reading, since the file can grow after fstat() gave its size; `text`
        // passes the limit by at most one buffer before this stops it.
        if (text.size() > kMaxScriptBytes) {
            error = tooLarge;
            return false;
        }
    }
}

} // namespace

bool ScriptPlayer::load(const std::filesystem::path& file, std::string& error)
{
    std::string text;
    if (!readScriptText(file, text, error)) {
        return false;
    }
    std::size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        // The last line may lack its newline: for a text of 5 bytes without one, end becomes 5 and
        // `at` becomes 6, which ends the loop.
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string where = file.string() + ":" + std::to_string(number);
        // Comes before the carriage return is dropped and before comments are passed over, so both
        // count towards the limit.
        if (end - at > kMaxDriveLineBytes) {
            error = where + ": the line is longer than " + std::to_string(kMaxDriveLineBytes) +
                    " bytes";
            return false;
        }
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        if (line.compare(first, 5, "skip ") == 0) {
            // Time skipped at the start only: once the window runs, its clock is real time.
            std::string why;
            std::string word;
            // The number is read as a wait's would be, so skip takes the same form and the same
            // upper limit as wait.
            const auto wait = parseDriveCommand("wait " + line.substr(first + 5), why, word);
            if (!commands_.empty() || !wait || !learnerCommand(*wait)) {
                error = file.string() + ":" + std::to_string(number) +
                        (commands_.empty() ? ": not a number of milliseconds: "
                                           : ": skip comes before every other command: ") +
                        line;
                return false;
            }
            skipMs_ += wait->ms;
            // Several skips add up, and the sum is held to an int's range too: 2000000000 and then
            // 200000000 make 2200000000, above 2147483647, and the second line is refused.
            if (skipMs_ > std::numeric_limits<int>::max()) {
                error = file.string() + ":" + std::to_string(number) + ": skips too long: " + line;
                return false;
            }
            continue;
        }
        if (line.compare(first, 6, "press ") == 0) {
            const auto name = line.substr(first + 6);
            // Blanks after the name are cut: in "Tab  " the last other character is at 2, so 3
            // characters stay. For a name of blanks alone, npos + 1 wraps to 0 and the name is
            // empty. Whether the key exists is found out only when the step runs.
            commands_.push_back({std::nullopt, name.substr(0, name.find_last_not_of(" \t\r") + 1)});
            continue;
        }
        std::string why;
        std::string word;
        auto command = parseDriveCommand(line, why, word);
        if (!command || !learnerCommand(*command)) {
            error = where + ": not a script command: " + line;
            return false;
        }
        commands_.push_back({std::move(*command), {}});
    }
    return true;
}

void ScriptPlayer::start()
{
    if (skipMs_ > 0) {
        // The scheduler counts in microseconds, so skip 1500 runs it 1500000 further; widening
        // before the multiplication keeps the product from overflowing an int.
        scheduler_.runUntil(scheduler_.now() + static_cast<TimeUs>(skipMs_) * 1000);
    }
    runOn();
}

void ScriptPlayer::runOn()
{
    while (next_ < commands_.size() && !app_.exited()) {
        // next_ moves on before the step is carried out, so the call that follows a wait begins
        // with the step after it.
        const auto& step = commands_[next_++];
        if (!step.command) {
            if (!desktopKeys_ || !desktopKeys_(step.press)) {
                errorLog("script: press: no key " + step.press);
            }
            continue;
        }
        const auto& c = *step.command;
        const auto answer = executeDriveCommand(c, *this);
        // A step that fails is logged and the script goes on; the same holds for an unknown key
        // above.
        if (!answer["ok"].get<bool>()) {
            errorLog("script: " + answer["error"].get<std::string>());
        }
        if (c.verb == DriveCommand::Verb::Wait) {
            return; // the wait's timer goes on with the script
        }
    }
}

std::int64_t ScriptPlayer::wait(std::int64_t ms)
{
    // The reader lets through only waits that the window's timers can hold.
    wait_ = std::make_unique<Timer>(scheduler_, static_cast<int>(ms), 1);
    // Posted, so that the next wait replaces this timer after its tick is over.
    wait_->tick.add("scriptWaitOver",
                    [this](TimerEvent&) { scheduler_.post([this] { runOn(); }); });
    wait_->start();
    // The time at which the wait begins: this returns at once, and the wait is over only when the
    // timer ticks.
    return scheduler_.nowMs();
}

void ScriptPlayer::quit()
{
    // The frame is logged before the exit is asked for; runOn() looks at app_.exited() ahead of
    // each step, so none follows once it is true.
    errorLog("script ended on frame " + std::to_string(course_.timeline().currentFrame()));
    app_.exit();
}

nlohmann::ordered_json ScriptPlayer::state()
{
    return driveFailure("state: not offered in a script");
}

nlohmann::ordered_json ScriptPlayer::screenshot(const std::string& file)
{
    // Only notes the name, so "ok" means asked for, not written. One name is held: a second
    // request made before takeWindowShot() collects the first replaces it.
    windowShot_ = file;
    return nlohmann::ordered_json{{"ok", true}, {"file", file}};
}

std::unique_ptr<ScriptPlayer> scriptFromEnvironment(Scheduler& scheduler, KeyEvents& keys,
                                                    Gestures& gestures, AppControl& app,
                                                    CourseTimeline& course, bool& failed)
{
    failed = false;
    const char* file = std::getenv(kScriptVariable);
    // An empty value counts as no script, and `failed` stays false.
    if (file == nullptr || *file == '\0') {
        return nullptr;
    }
    // The player keeps references to all five objects, so they must outlive it.
    auto player = std::make_unique<ScriptPlayer>(scheduler, keys, gestures, app, course);
    std::string error;
    if (!player->load(file, error)) {
        errorLog("cannot run the script: " + error);
        failed = true;
        return nullptr;
    }
    return player;
}

} // namespace su
