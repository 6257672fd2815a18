#pragma once

// The desktop window: the stage letterboxed into it at whatever scale fits, input turned
// into the app's events, and a loop that sleeps until the clock or the user has something.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "runtime/display.h"
#include "runtime/scheduler.h"

namespace su {

class SdlText;

// What runWindow returns when there is no display to open a window on.
inline constexpr int kNoDisplayExitCode = 3;
// The exit status of a window whose display went away while it ran.
inline constexpr int kLostDisplayExitCode = 5;

// A short message of the window's own over the stage, outside the course: what the
// learner should know about the desktop (no sound device, a link that did not open).
// One at a time; a tap on it dismisses it.
class WindowNotices {
public:
    // Shows `text` until tapped (`forMs` 0) or for `forMs` milliseconds.
    void show(std::string text, int forMs = 0)
    {
        text_ = std::move(text);
        forMs_ = forMs;
        ++serial_;
    }
    // Takes the notice away if it is still `text`.
    void hide(const std::string& text)
    {
        if (text_ == text) {
            dismiss();
        }
    }
    void dismiss()
    {
        text_.clear();
        ++serial_;
    }
    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] int forMs() const { return forMs_; }
    // Changes with every show and dismissal, so that the window knows when to redraw.
    [[nodiscard]] unsigned serial() const { return serial_; }

private:
    std::string text_;
    int forMs_ = 0;
    unsigned serial_ = 0;
};

// The open window's loop, for a host that runs it a step at a time from callbacks of its
// own (the browser's animation frames) instead of runWindow's blocking loop. Destroying
// it closes the window.
class WindowSteps {
public:
    virtual ~WindowSteps() = default;
    // Takes the events at hand without waiting for more, brings the clock up to date and
    // draws a frame when something changed. False once the app has ended or the window
    // is closed.
    virtual bool step() = 0;
    // How long the last step found the window idle: milliseconds until its next timer or
    // notice, 0 when it has more to prepare, -1 when only the learner can wake it.
    [[nodiscard]] virtual int idleMs() const = 0;
    // How many frames have been drawn.
    [[nodiscard]] virtual std::uint64_t framesDrawn() const = 0;
};

// A window size held this long is one the learner chose, not a step of a drag.
inline constexpr int kSizeSettlesMs = 500;

struct WindowHooks {
    Scheduler& scheduler;
    KeyEvents& keys;
    Gestures& gestures;
    AppControl& app;
    std::function<DisplayObject&()> root;
    const SdlText& fonts;
    std::filesystem::path contentDir;
    bool fullscreen = false;
    std::function<void()> afterFirstPresent;
    // Asked after every pass of the loop to bring the notices up to date.
    std::function<void(WindowNotices&)> updateNotices;
    // Asked after every pass of the loop for a PNG file to write the next frame into
    // ("" for none): screenshots of the real window, as the learner sees it.
    std::function<std::string()> takeScreenshotRequest;
    // Where pictures are kept rasterised between runs; none when empty.
    std::filesystem::path rasterCacheDir{};
    // Screen n (from 0) of those the learner can reach from the current one, nearest
    // first, as it would stand on the stage, or null past the last; asked for one at a time
    // while the app is idle. The nearest few are made ready to draw, the pictures of the
    // rest are rasterised, so that a screen's first frame costs what a later one does.
    // May be empty.
    std::function<std::shared_ptr<DisplayObject>(int n)> reachable{};
    // The screen on the stage as a copy that also holds, hidden, what a tap on it may show
    // that the stage does not hold yet, or null: made ready with the screen. May be empty.
    std::function<std::shared_ptr<DisplayObject>()> shown{};
    // Which screen shows, as a number that changes when the screen does, or when what the
    // screens ahead would show does (an answer changes the results' counts): what is
    // reachable is then offered anew. May be empty.
    std::function<int()> screen{};
    // When set, runWindow opens the window, hands its loop here to be run a step at a time
    // and returns at once.
    std::function<void(std::unique_ptr<WindowSteps>)> takeSteps{};
    // How long a new window size must be held before it counts as one the learner chose:
    // until then a drag of the corner keeps no picture on disk and prepares nothing ahead.
    // Learners get kSizeSettlesMs; a test that sweeps many sizes may shorten it.
    int sizeSettlesMs = kSizeSettlesMs;
    // Called on the loop's thread, between passes, whenever the window has made everything
    // it prepares ahead at a settled size: for tests that wait on the window's work instead
    // of on the clock. May be empty.
    std::function<void()> allPrepared{};
};

// The smallest window, in screen points, at which every text of the stage stays
// readable.
inline constexpr int kMinWindowWidth = 240;
inline constexpr int kMinWindowHeight = 400;

// Runs until the app exits or the window is closed; returns the process's exit code
// (0, or kNoDisplayExitCode without a display).
int runWindow(WindowHooks& hooks);

// Puts a press and release of the desktop key named `name` (SDL's name: "Tab", "Return",
// "Escape") in the window's queue, as the keyboard would; false for a name SDL does not know.
bool pushDesktopKey(const std::string& name);

// Tells the learner, in a small dialog on a real display, that the app is already open.
void showAlreadyOpenNotice();

class SdlAppControl : public AppControl {
public:
    void exit() override { exited_ = true; }
    [[nodiscard]] bool exited() const override { return exited_; }

private:
    bool exited_ = false;
};

} // namespace su
