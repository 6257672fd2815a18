/*
 * Moves a microsecond clock forward and runs what falls due on the way. runUntil is the main loop:
 * it empties the posted tasks, then picks the earlier of the next timer and the next display
 * frame, and repeats until neither is due by the target time. Timers and tweens enter themselves
 * in the scheduler's maps as raw pointers and leave in their destructors, so the scheduler must
 * outlive them. Handlers may add, stop or destroy any of these while they run, which is why the
 * loops work on copies or look entries up afresh.
 */
#include "runtime/scheduler.h"

#include <algorithm>

#include "runtime/display.h"

namespace su {

// ----------------------------------------------------------------------------- Timer

Timer::Timer(Scheduler& scheduler, int delayMs, int repeatCount)
    : scheduler_(scheduler), id_(scheduler.registerTimer(this)), delayMs_(std::max(delayMs, 0)),
      repeatCount_(repeatCount)
{
}

Timer::~Timer()
{
    scheduler_.unregisterTimer(id_);
}

void Timer::start()
{
    if (running_) {
        return; // a running timer keeps its schedule
    }
    // A timer that used up its repeats starts over from zero, but one stopped early keeps its
    // count: with 3 repeats, stopped after 1, it ticks 2 more times.
    if (repeatCount_ > 0 && count_ >= repeatCount_) {
        count_ = 0;
    }
    running_ = true;
    // The full delay counts from now, even after a stop partway through an earlier one.
    due_ = scheduler_.now() + static_cast<TimeUs>(delayMs_) * 1000;
    order_ = scheduler_.nextOrder_++;
}

void Timer::stop()
{
    running_ = false;
}

// ----------------------------------------------------------------------- AlphaTween

AlphaTween::AlphaTween(Scheduler& scheduler, std::weak_ptr<DisplayObject> target, double from,
                       double to, double seconds)
    : scheduler_(scheduler), id_(scheduler.registerTween(this)), target_(std::move(target)),
      from_(from), to_(to), start_(scheduler.now()),
      duration_(static_cast<TimeUs>(std::max(seconds, 0.0) * 1e6))
{
    // The starting opacity is set at once, so the target does not show its old one until the first
    // frame.
    if (auto t = target_.lock()) {
        t->alpha = from_;
    }
}

AlphaTween::~AlphaTween()
{
    scheduler_.unregisterTween(id_);
}

void AlphaTween::step(TimeUs now)
{
    if (!running_) {
        return;
    }
    auto target = target_.lock();
    // motionFinish is not dispatched on this path, so its handlers cannot count on being called
    // for every tween.
    if (!target || target->parent() == nullptr) {
        running_ = false; // the screen went, and the fade with it
        return;
    }
    const TimeUs elapsed = now - start_;
    // Progress comes from the clock, not from a count of steps, so skipped frames do not slow the
    // fade. From 0 to 1 over 0.5 s, a step at 125 ms sets 0.25. A zero duration goes straight to
    // the end and avoids the division.
    const double f = duration_ <= 0 ? 1.0 : std::min(1.0, static_cast<double>(elapsed) / duration_);
    target->alpha = from_ + (to_ - from_) * f;
    if (f >= 1.0) {
        // Cleared before the dispatch, so a handler already sees the tween as finished.
        running_ = false;
        TweenEvent e;
        motionFinish.dispatch(e);
    }
}

// ------------------------------------------------------------------------ Scheduler

Scheduler::Scheduler(int fps) : fps_(std::max(fps, 1))
{
}

std::uint64_t Scheduler::registerTimer(Timer* t)
{
    const auto id = nextId_++;
    timers_[id] = t;
    return id;
}

void Scheduler::unregisterTimer(std::uint64_t id)
{
    timers_.erase(id);
}

std::uint64_t Scheduler::registerTween(AlphaTween* t)
{
    const auto id = nextId_++;
    tweens_[id] = t;
    return id;
}

void Scheduler::unregisterTween(std::uint64_t id)
{
    tweens_.erase(id);
}

void Scheduler::addDisplayFrameClient(DisplayFrameClient* client)
{
    // Adding a client twice has no effect, so it gets one call per frame.
    if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) {
        clients_.push_back(client);
    }
}

void Scheduler::removeDisplayFrameClient(DisplayFrameClient* client)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void Scheduler::post(std::function<void()> task)
{
    posted_.push_back(std::move(task));
}

void Scheduler::runPosted()
{
    while (!posted_.empty()) {
        // The batch is moved out first because a running task may post more, which would otherwise
        // grow the vector being walked. Those new tasks run in the next round of this same call.
        auto tasks = std::move(posted_);
        posted_.clear();
        for (auto& task : tasks) {
            task();
        }
    }
}

bool Scheduler::wantsDisplayFrames() const
{
    return alwaysFrames_ || framesNeeded();
}

bool Scheduler::framesNeeded() const
{
    for (const auto& [id, tween] : tweens_) {
        if (tween->running()) {
            return true;
        }
    }
    return std::any_of(clients_.begin(), clients_.end(),
                       [](const DisplayFrameClient* c) { return c->wantsDisplayFrames(); });
}

TimeUs Scheduler::frameTime(std::uint64_t index) const
{
    // Split so that a clock far on cannot overflow on the way: whole seconds, then the rest.
    const auto fps = static_cast<std::uint64_t>(fps_);
    // Worked out from the index rather than by adding intervals, so rounding never builds up: at
    // 60 fps frame 3 falls at 50000, where three steps of 16666 would give 49998.
    return frameOrigin_ + static_cast<TimeUs>(index / fps * 1000000 + index % fps * 1000000 / fps);
}

std::optional<TimeUs> Scheduler::nextFrameDue() const
{
    if (!wantsDisplayFrames()) {
        return std::nullopt;
    }
    if (framesIdle_) {
        // Frames resume one interval after the moment something asked for them again.
        return resumeAt_ ? *resumeAt_ : now_ + 1000000 / fps_;
    }
    return frameTime(frameIndex_);
}

Timer* Scheduler::earliestTimer(TimeUs limit) const
{
    Timer* best = nullptr;
    for (const auto& [id, t] : timers_) {
        if (!t->running_ || t->due_ > limit) {
            continue;
        }
        // Timers due together go in the order they were started, not the order they were made.
        if (best == nullptr || t->due_ < best->due_ ||
            (t->due_ == best->due_ && t->order_ < best->order_)) {
            best = t;
        }
    }
    return best;
}

std::optional<TimeUs> Scheduler::nextDue() const
{
    if (!posted_.empty()) {
        return now_;
    }
    std::optional<TimeUs> due = nextFrameDue();
    // The largest possible limit lets every running timer be considered.
    if (Timer* t = earliestTimer(INT64_MAX)) {
        if (!due || t->due_ < *due) {
            due = t->due_;
        }
    }
    return due;
}

void Scheduler::displayFrame()
{
    ++frameCount_;
    auto clients = clients_;
    for (auto* c : clients) {
        // An earlier client may have removed this one during the frame, and its pointer may no
        // longer be valid.
        if (std::find(clients_.begin(), clients_.end(), c) != clients_.end()) {
            c->onDisplayFrame();
        }
    }
    // Ids are collected instead of pointers, since a motionFinish handler may destroy other
    // tweens. A tween created during this loop waits for the next frame.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, tween] : tweens_) {
        ids.push_back(id);
    }
    for (auto id : ids) {
        auto it = tweens_.find(id);
        if (it != tweens_.end()) {
            it->second->step(now_);
        }
    }
}

void Scheduler::runDisplayFrameNow()
{
    // Leaves the clock and the frame cadence where they are; only the frame count goes up.
    runPosted();
    displayFrame();
    runPosted();
}

void Scheduler::fireTimer(Timer& timer)
{
    now_ = std::max(now_, timer.due_);
    ++timer.count_;
    TimerEvent e{&timer};
    if (timer.repeatCount_ > 0 && timer.count_ >= timer.repeatCount_) {
        timer.running_ = false;
    } else {
        // Counted from the last due time, not from the clock, so ticks do not drift. The minimum
        // of one microsecond keeps a zero-delay timer moving forward, so that runUntil can pass
        // its target.
        timer.due_ += std::max<TimeUs>(static_cast<TimeUs>(timer.delayMs_) * 1000, 1);
    }
    // The handlers may stop, restart or destroy the timer: nothing touches it after.
    timer.tick.dispatch(e);
}

void Scheduler::skipFramesBefore(TimeUs bound)
{
    const std::uint64_t before = frameIndex_;
    // Looks for the first frame at or after the bound: a division gives an estimate, and the two
    // loops correct its rounding. At 60 fps from origin 0, a bound of 20000 gives 1, but frame 1
    // falls at 16666, so the index moves on to 2.
    const TimeUs since = std::max<TimeUs>(bound - frameOrigin_, 0);
    auto index =
        static_cast<std::uint64_t>(since / 1000000 * fps_ + since % 1000000 * fps_ / 1000000);
    while (frameTime(index) < bound) {
        ++index;
    }
    while (index > before && frameTime(index - 1) >= bound) {
        --index;
    }
    frameIndex_ = std::max(index, before);
    frameCount_ += frameIndex_ - before;
    if (frameIndex_ != before) {
        // The clock goes to the last frame passed over, as if it had been run.
        now_ = std::max(now_, frameTime(frameIndex_ - 1));
    }
}

void Scheduler::runUntil(TimeUs t)
{
    for (;;) {
        runPosted();
        if (framesIdle_ && !resumeAt_ && wantsDisplayFrames()) {
            resumeAt_ = now_ + 1000000 / fps_;
        }
        const auto frameDue = nextFrameDue();
        Timer* timer = earliestTimer(t);
        const bool frameInRange = frameDue && *frameDue <= t;
        if (timer == nullptr && !frameInRange) {
            break;
        }
        // With equal due times the timer goes first, and posted tasks run before the frame gets
        // its turn.
        if (timer != nullptr && (!frameInRange || timer->due_ <= *frameDue)) {
            fireTimer(*timer);
            continue;
        }
        if (alwaysFrames_ && !framesNeeded()) {
            // Nothing takes part in these frames: pass over them at once, up to the next
            // timer or the end of the wait, so that a long wait costs no more than a short
            // one. A frame due together with the timer still comes after it.
            skipFramesBefore(timer != nullptr ? std::min(timer->due_, t + 1) : t + 1);
            continue;
        }
        now_ = std::max(now_, *frameDue);
        if (framesIdle_) {
            // Restart the cadence from here.
            framesIdle_ = false;
            resumeAt_.reset();
            frameOrigin_ = now_;
            frameIndex_ = 0;
        }
        // Advanced before the frame runs, so a client that asks for the next due time gets the
        // following frame, not this one.
        ++frameIndex_;
        displayFrame();
        if (!wantsDisplayFrames()) {
            framesIdle_ = true;
        }
    }
    runPosted();
    // The clock never goes back, even when the target is already past.
    now_ = std::max(now_, t);
    if (!wantsDisplayFrames()) {
        framesIdle_ = true;
        resumeAt_.reset(); // nothing wants them after all: they resume from the next ask
    }
}

} // namespace su
