#pragma once

// One line of the drive protocol, read and checked. The drive mode carries the commands
// out on the headless app; the window's script player carries out the learner's ones.
// Both do so through executeDriveCommand (drive_executor.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace su {

inline constexpr std::int64_t kMaxWaitMs = 1'000'000'000'000; // about thirty years
// The virtual clock's total over a whole session, far below where its microseconds would
// overflow: a wait that would take it past this is refused.
inline constexpr std::int64_t kMaxClockMs = 10'000'000'000'000; // about 300 years
// A command line longer than this is refused unread (no command comes near it).
inline constexpr std::size_t kMaxDriveLineBytes = 64 * 1024;

struct DriveCommand {
    enum class Verb {
        State,
        Tap,
        TapAt,
        Key,
        KeyDown,
        KeyUp,
        Swipe,
        Wait,
        Restart,
        Screenshot,
        Quit
    };
    Verb verb = Verb::State;
    std::string word;    // the command as written: "tap", "keyup" …
    std::string path;    // tap: the PATH; screenshot: the file
    double x = 0, y = 0; // tapat
    int keyCode = 0;     // key, keydown, keyup
    int swipeX = 0;      // swipe: the horizontal and vertical offsets
    int swipeY = 0;
    std::int64_t ms = 0; // wait
};

// Reads one command line (without its line end). On failure gives nothing, with the
// error the protocol answers in `error` and the command word, if there was one, in `word`.
std::optional<DriveCommand> parseDriveCommand(const std::string& line, std::string& error,
                                              std::string& word);

// Whether a command word acts on the running app (tap, tapat, key, keydown, keyup, swipe,
// wait), and so is refused once the app has exited.
bool driveWordActsOnApp(const std::string& word);

} // namespace su
