#pragma once

// The desktop window: the stage letterboxed into it at whatever scale fits, input turned
// into the app's events, and a loop that sleeps until the clock or the user has something.

#include <filesystem>
#include <functional>

#include "platform/platform.h"
#include "runtime/display.h"
#include "runtime/scheduler.h"

namespace su {

class SdlText;

// What runWindow returns when there is no display to open a window on.
inline constexpr int kNoDisplayExitCode = 3;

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
};

// Runs until the app exits or the window is closed; returns the process's exit code
// (0, or kNoDisplayExitCode without a display).
int runWindow(WindowHooks& hooks);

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
