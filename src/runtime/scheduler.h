#pragma once

// The app's clock and everything that is due on it: timer ticks, display frames, tween
// steps and posted tasks. The clock comes from outside: the headless backend moves it
// only when a test or the drive protocol says so, the SDL backend follows real time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/handlers.h"

namespace su {

using TimeUs = std::int64_t; // microseconds on the app's clock

struct TimerEvent {
    class Timer* timer = nullptr;
};

class Scheduler;

// A timer with a delay in milliseconds that ticks every delay until stopped (or a fixed
// number of times). Starting a running timer keeps its schedule. It registers with the
// scheduler when made and leaves it when destroyed, so a timer dies with its owner.
class Timer {
public:
    Timer(Scheduler& scheduler, int delayMs, int repeatCount = 0);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start();
    void stop();
    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] int delayMs() const { return delayMs_; }
    [[nodiscard]] int currentCount() const { return count_; }

    HandlerList<TimerEvent> tick;

private:
    friend class Scheduler;
    Scheduler& scheduler_;
    std::uint64_t id_;
    int delayMs_;
    int repeatCount_;
    int count_ = 0;
    bool running_ = false;
    TimeUs due_ = 0;
    std::uint64_t order_ = 0; // start order, to break ties between timers due together
};

class DisplayObject;
struct TweenEvent {};

// A linear tween of a display object's opacity, timed in seconds and stepped on display
// frames. When the object leaves the stage the tween ends with it, silently.
class AlphaTween {
public:
    AlphaTween(Scheduler& scheduler, std::weak_ptr<DisplayObject> target, double from, double to,
               double seconds);
    ~AlphaTween();
    AlphaTween(const AlphaTween&) = delete;
    AlphaTween& operator=(const AlphaTween&) = delete;

    [[nodiscard]] bool running() const { return running_; }
    HandlerList<TweenEvent> motionFinish;

private:
    friend class Scheduler;
    void step(TimeUs now);

    Scheduler& scheduler_;
    std::uint64_t id_;
    std::weak_ptr<DisplayObject> target_;
    double from_;
    double to_;
    TimeUs start_;
    TimeUs duration_;
    bool running_ = true;
};

// Something that takes part in display frames (the stage: the timeline's own play and
// the per-display-frame event).
class DisplayFrameClient {
public:
    virtual ~DisplayFrameClient() = default;
    virtual void onDisplayFrame() = 0;
    [[nodiscard]] virtual bool wantsDisplayFrames() const = 0;
};

class Scheduler {
public:
    explicit Scheduler(int fps = 60);

    [[nodiscard]] TimeUs now() const { return now_; }
    [[nodiscard]] std::int64_t nowMs() const { return now_ / 1000; }
    [[nodiscard]] int fps() const { return fps_; }

    // Display frames tick at the frame rate. With `always`, they tick whether anything
    // wants them or not (the headless clock); otherwise only while a tween runs or a
    // client wants them (the window, so that an idle screen costs nothing).
    void setAlwaysDisplayFrames(bool always) { alwaysFrames_ = always; }
    void addDisplayFrameClient(DisplayFrameClient* client);
    void removeDisplayFrameClient(DisplayFrameClient* client);

    // Runs a task on the event thread at the current time, after what is running now.
    void post(std::function<void()> task);

    // Runs everything due up to and including `t`, in time order, then sets the clock to
    // `t`. Ties: posted tasks first, then timers in start order, then the display frame.
    void runUntil(TimeUs t);
    // Runs one display frame now, outside the cadence (start-up of a new app instance).
    void runDisplayFrameNow();
    // Runs the posted tasks only.
    void runPosted();

    // When the next thing is due, or nothing if only input can wake the app.
    [[nodiscard]] std::optional<TimeUs> nextDue() const;
    [[nodiscard]] bool wantsDisplayFrames() const;
    [[nodiscard]] std::uint64_t displayFrameCount() const { return frameCount_; }

private:
    friend class Timer;
    friend class AlphaTween;
    std::uint64_t registerTimer(Timer* t);
    void unregisterTimer(std::uint64_t id);
    std::uint64_t registerTween(AlphaTween* t);
    void unregisterTween(std::uint64_t id);
    // Runs a timer that is due: its count, its next due time or its end, then its handlers.
    void fireTimer(Timer& timer);
    // Counts the display frames due before `bound` as passed, without running them.
    void skipFramesBefore(TimeUs bound);
    [[nodiscard]] TimeUs frameTime(std::uint64_t index) const;
    [[nodiscard]] std::optional<TimeUs> nextFrameDue() const;
    // Whether a display frame would do anything: a tween runs or a client wants frames.
    [[nodiscard]] bool framesNeeded() const;
    void displayFrame();
    Timer* earliestTimer(TimeUs limit) const;

    int fps_;
    TimeUs now_ = 0;
    bool alwaysFrames_ = true;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextOrder_ = 1;
    std::map<std::uint64_t, Timer*> timers_;
    std::map<std::uint64_t, AlphaTween*> tweens_;
    std::vector<DisplayFrameClient*> clients_;
    std::vector<std::function<void()>> posted_;
    // Display frames fall at frameTime(frameIndex_), counted from frameOrigin_.
    TimeUs frameOrigin_ = 0;
    std::uint64_t frameIndex_ = 0;
    std::uint64_t frameCount_ = 0;
    bool framesIdle_ = false;
    // While frames are idle: when they resume, fixed the first time the clock is brought
    // on after something asked for them again. Taken afresh at each step of the clock, it
    // would slip away for ever under steps closer together than a frame.
    std::optional<TimeUs> resumeAt_;
};

} // namespace su
