#pragma once

// Carries out a parsed drive command on whatever runs the app: the drive mode's headless
// session, or the window that plays a learner's script. Both go through the one routine
// here, so that a tap, a key or a swipe means the same in each.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "drive_command.h"
#include "platform/platform.h"
#include "runtime/display.h"

namespace su {

// What a drive command acts on.
class DriveTarget {
public:
    virtual ~DriveTarget() = default;

    virtual DisplayObject& root() = 0;
    virtual KeyEvents& keys() = 0;
    virtual Gestures& gestures() = 0;
    [[nodiscard]] virtual bool exited() const = 0;
    // Moves the app's clock on by `ms`, now or as the clock runs, and gives the time in
    // milliseconds that the answer reports.
    virtual std::int64_t wait(std::int64_t ms) = 0;
    // Where the app's clock stands, in milliseconds, for the cap on its total; a target
    // whose clock follows real time never comes near it.
    [[nodiscard]] virtual std::int64_t clockMs() const { return 0; }
    virtual void quit() = 0;
    // The commands that only the drive mode offers; a target that does not offer them
    // is never given them (its reader refuses them first).
    virtual void restart() = 0;
    virtual nlohmann::ordered_json state() = 0;
    virtual nlohmann::ordered_json screenshot(const std::string& file) = 0;
};

// The protocol's answer to a command that cannot be carried out.
nlohmann::ordered_json driveFailure(const std::string& what);

// Carries out the command and gives the protocol's answer to it. Once the app has
// exited, a command that acts on it is refused and changes nothing.
nlohmann::ordered_json executeDriveCommand(const DriveCommand& command, DriveTarget& target);

// Reads one command line (without its line end) and carries it out: the drive mode's
// whole answer to a line.
nlohmann::ordered_json executeDriveLine(const std::string& line, DriveTarget& target);

} // namespace su
