#pragma once

// A learner in a script, for measuring the app in its window: the drive protocol's tap,
// tapat, key, keydown, keyup, swipe, wait, screenshot and quit commands, read from a file named by
// the environment variable SPANISH_UNIT1_SCRIPT and carried out on the window's clock,
// by the same routine that carries them out in the drive mode. Besides them, `press KEY`
// presses a key of the desktop's keyboard by its SDL name (Tab, Return, Escape, Down),
// through the window's own input, so that a script can show the focus ring; and `skip MS`,
// only before every other command, lets the first MS milliseconds of the run pass on the
// app's clock at once before the window opens (the splash, for a script that does not
// look at it), running what falls due as the drive mode's wait does.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drive_command.h"
#include "drive_executor.h"
#include "platform/platform.h"
#include "runtime/scheduler.h"
#include "shell/course_timeline.h"

namespace su {

// The most a script file may hold: far more than any run of the course takes.
inline constexpr std::size_t kMaxScriptBytes = 16 * 1024 * 1024;

class ScriptPlayer : private DriveTarget {
public:
    ScriptPlayer(Scheduler& scheduler, KeyEvents& keys, Gestures& gestures, AppControl& app,
                 CourseTimeline& course);

    // Reads the script; false, saying why in `error` (which names the file), when the file
    // is not a plain file (a folder, a pipe, a device), is larger than kMaxScriptBytes, or
    // holds a line that is longer than a drive line may be or is not a command.
    bool load(const std::filesystem::path& file, std::string& error);
    // Lets the skipped time pass, then carries out the commands up to the first wait, and
    // the rest as the clock reaches them. Called before the window opens.
    void start();
    // The file a `screenshot` command asked for since the last call, or "" when none:
    // the window writes it from the next frame it draws.
    std::string takeWindowShot() { return std::exchange(windowShot_, {}); }
    // How `press` reaches the window: false when the key's name is unknown.
    void setDesktopKeys(std::function<bool(const std::string& name)> press)
    {
        desktopKeys_ = std::move(press);
    }

private:
    void runOn();

    // What the commands act on: the app in its window. A wait starts a timer on the
    // window's clock, and the script goes on when it runs out.
    DisplayObject& root() override { return course_.root(); }
    KeyEvents& keys() override { return keys_; }
    Gestures& gestures() override { return gestures_; }
    [[nodiscard]] bool exited() const override { return app_.exited(); }
    std::int64_t wait(std::int64_t ms) override;
    void quit() override;
    void restart() override {}
    nlohmann::ordered_json state() override;
    nlohmann::ordered_json screenshot(const std::string& file) override;

    Scheduler& scheduler_;
    KeyEvents& keys_;
    Gestures& gestures_;
    AppControl& app_;
    CourseTimeline& course_;
    // A drive command, or a desktop key to press.
    struct Step {
        std::optional<DriveCommand> command;
        std::string press;
    };
    std::vector<Step> commands_;
    std::function<bool(const std::string& name)> desktopKeys_;
    std::int64_t skipMs_ = 0;
    std::size_t next_ = 0;
    std::unique_ptr<Timer> wait_;
    std::string windowShot_;
};

// The script the environment asks for, loaded; null when none is asked for. A script
// that does not load is reported on standard error and also gives null, with `failed` set.
std::unique_ptr<ScriptPlayer> scriptFromEnvironment(Scheduler& scheduler, KeyEvents& keys,
                                                    Gestures& gestures, AppControl& app,
                                                    CourseTimeline& course, bool& failed);

} // namespace su
