// The real window's event loop on SDL's invisible video driver and the real clock: a
// learner's taps arrive as SDL events from another thread after idle pauses, and the
// app's timers must run from the moment of each tap, as they do on the headless clock.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "backends/sdl/sdl_text.h"
#include "backends/sdl/window.h"
#include "content/catalogue.h"
#include "course_fixture.h"
#include "lesson/listen_and_read.h"
#include "lesson/picture_quiz.h"
#include "screens/main_menu_screen.h"
#include "shell/course_timeline.h"
#include "storage/directory_storage.h"
#include "storage/file_shared_objects.h"
#include "storage/progress_files.h"

namespace su::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How late a timer may fire on a loaded machine; never early.
constexpr double kLatenessMs = 250;
constexpr double kEarlinessMs = 5; // the grain of SDL's clock against the test's
// Long enough that a timer started from the moment the loop last woke, not from the tap,
// is off by more than the lateness allowed, in each of the tests below.
constexpr auto kIdlePause = 600ms;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// What the window shows and plays, stamped with the real time it happened, shared
// between the event thread (which writes) and the learner's thread (which reads).
struct Observed {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, Clock::time_point>> plays;
    std::vector<std::pair<int, Clock::time_point>> frames;
    std::map<std::string, std::pair<double, double>> centres; // of the controls showing
    int windowWidth = 0;
    int windowHeight = 0;
    Uint32 windowId = 0;
    bool presented = false;
    Clock::time_point firstPresent;
};

class StampedAudio : public Audio {
public:
    explicit StampedAudio(Observed& seen) : seen_(seen) {}
    bool load(const std::string&) override { return true; }
    int play(const std::string& name) override
    {
        {
            std::lock_guard lock(seen_.mutex);
            seen_.plays.emplace_back(name, Clock::now());
        }
        seen_.changed.notify_all();
        return 1;
    }

private:
    Observed& seen_;
};

// Notes, on the event thread, what the stage shows: its frame when it changes and where
// the controls the learner will tap stand.
void observeStage(Observed& seen, CourseTimeline& course)
{
    static const char* const kControls[] = {"startButton", "repeatButton", "nextButton",
                                            "nextToButton", "answer1Button"};
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && window == nullptr; ++id) {
        window = SDL_GetWindowFromID(id);
    }
    std::lock_guard lock(seen.mutex);
    const int frame = course.timeline().currentFrame();
    if (seen.frames.empty() || seen.frames.back().first != frame) {
        seen.frames.emplace_back(frame, Clock::now());
    }
    seen.centres.clear();
    for (const char* path : kControls) {
        const DisplayObject* node = course.root().find(path);
        if (node == nullptr || !visibleOnStage(*node)) {
            continue;
        }
        const double x = stageX(*node) + node->width / 2;
        const double y = stageY(*node) + node->height / 2;
        // Only a control that a click there would reach counts: not one under the splash.
        for (const DisplayObject* hit = hitTest(course.root(), x, y); hit != nullptr;
             hit = hit->parent()) {
            if (hit == node) {
                seen.centres[path] = {x, y};
                break;
            }
        }
    }
    if (window != nullptr) {
        seen.windowId = SDL_GetWindowID(window);
        SDL_GetWindowSize(window, &seen.windowWidth, &seen.windowHeight);
    }
    seen.changed.notify_all();
}

// A learner at the mouse, on a thread of its own as a real one is.
class Learner {
public:
    explicit Learner(Observed& seen) : seen_(seen) {}

    template <class Pred> bool waitFor(Pred pred, std::chrono::milliseconds limit = 5s)
    {
        std::unique_lock lock(seen_.mutex);
        return seen_.changed.wait_for(lock, limit, [&] { return pred(); });
    }

    // Moves the pointer onto a control; false when it is not showing.
    bool pointAt(const std::string& path)
    {
        if (!waitFor([&] { return seen_.centres.count(path) != 0; })) {
            return false;
        }
        std::lock_guard lock(seen_.mutex);
        const auto [sx, sy] = seen_.centres[path];
        const double scale =
            std::min(seen_.windowWidth / kStageWidth, seen_.windowHeight / kStageHeight);
        x_ = static_cast<int>((seen_.windowWidth - kStageWidth * scale) / 2 + sx * scale);
        y_ = static_cast<int>((seen_.windowHeight - kStageHeight * scale) / 2 + sy * scale);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = seen_.windowId;
        e.motion.x = x_;
        e.motion.y = y_;
        SDL_PushEvent(&e);
        return true;
    }

    // Presses and releases the button where the pointer rests; returns when.
    Clock::time_point click()
    {
        const auto at = Clock::now();
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = seen_.windowId;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x_;
            e.button.y = y_;
            SDL_PushEvent(&e);
        }
        return at;
    }

    // Points at a control, rests there, then clicks it.
    Clock::time_point tapAfterRest(const std::string& path, std::chrono::milliseconds rest)
    {
        EXPECT_TRUE(pointAt(path)) << path << " is not showing";
        std::this_thread::sleep_for(rest);
        return click();
    }

    std::size_t playCount()
    {
        std::lock_guard lock(seen_.mutex);
        return seen_.plays.size();
    }

private:
    Observed& seen_;
    int x_ = 0;
    int y_ = 0;
};

void pushQuit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Opens the window on lesson 1's course, its instructions read before, and lets the learner
// work it from a thread of its own until done; the window then closes. The splash has gone
// by on the virtual clock before the window opens unless `withSplash`.
void runWithLearner(Observed& seen, const std::function<void(Learner&)>& learn,
                    bool withSplash = false)
{
    TempDir data;
    // The instructions have been read before: no overlay stands over the controls.
    for (int i = 1; i <= 4; ++i) {
        std::ofstream(data.path() / ProgressFiles::settingFileName("HideInfo" + std::to_string(i)))
            << "1";
    }
    Scheduler scheduler;
    scheduler.setAlwaysDisplayFrames(false);
    StampedAudio audio(seen);
    SeededRandom random(7);
    SdlAppControl app;
    KeyEvents keys(app);
    Gestures gestures;
    RecordingLinks links;
    SdlText text;
    DirectoryStorage storage(data.path(), scheduler);
    FileSharedObjectStore store(data.path());
    LocalCalendar calendar;
    Platform platform{scheduler, audio, random,  keys,  gestures, app,
                      links,     text,  storage, store, calendar};
    CourseTimeline course(platform, courseContent());
    course.start();
    if (!withSplash) {
        // The splash stands and fades on the virtual clock before the window opens: what is
        // timed here starts with the learner's taps.
        scheduler.runUntil(scheduler.now() +
                           static_cast<TimeUs>(kSplashMs + kSplashFadeSeconds * 1000 + 100) * 1000);
    }

    WindowHooks hooks{scheduler,
                      keys,
                      gestures,
                      app,
                      [&]() -> DisplayObject& {
                          observeStage(seen, course);
                          return course.root();
                      },
                      text,
                      courseContent().dir,
                      false,
                      [&] {
                          std::lock_guard lock(seen.mutex);
                          seen.presented = true;
                          seen.firstPresent = Clock::now();
                      },
                      {},
                      {}};

    std::atomic<bool> done{false};
    std::thread learnerThread([&] {
        Learner learner(seen);
        if (learner.waitFor([&] { return seen.presented && seen.windowId != 0; }, 10s)) {
            learn(learner);
        } else {
            ADD_FAILURE() << "the window never showed its first frame";
        }
        done = true;
        pushQuit();
    });
    // However the learner fares, the window closes in the end.
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !done; ++i) {
            std::this_thread::sleep_for(100ms);
        }
        if (!done) {
            ADD_FAILURE() << "the learner did not finish within 30 s";
            pushQuit();
        }
    });
    EXPECT_EQ(runWindow(hooks), 0);
    learnerThread.join();
    done = true;
    watchdog.join();
}

bool within(std::optional<double> measured, double wanted)
{
    return measured && *measured >= wanted - kEarlinessMs && *measured <= wanted + kLatenessMs;
}

// Starts lesson 1 without an idle pause and waits for its first phrase.
void startLesson(Observed& seen, Learner& learner)
{
    learner.tapAfterRest("startButton", 100ms);
    EXPECT_TRUE(learner.waitFor([&] { return !seen.plays.empty(); })) << "no phrase after Start";
}

// Each of the app's timers, started by a tap that ends an idle pause of the window's loop,
// runs from the tap: the loop's clock is read when the tap arrives, not when it last woke.
// The three run as tests of their own, so that they can run side by side.

TEST(RealWindowClock, ThePhraseFollowsStartAfterAnIdlePause)
{
    Observed seen;
    std::optional<double> phraseDelay;
    runWithLearner(seen, [&](Learner& learner) {
        // The phrase of the first listen screen, 800 ms after Start.
        const auto start = learner.tapAfterRest("startButton", kIdlePause);
        if (learner.waitFor([&] { return !seen.plays.empty(); })) {
            std::lock_guard lock(seen.mutex);
            phraseDelay = msBetween(start, seen.plays.front().second);
        }
    });
    EXPECT_TRUE(within(phraseDelay, 800)) << "phrase after " << phraseDelay.value_or(-1) << " ms";
}

TEST(RealWindowClock, TheRepeatLockRunsFromItsTapAfterAnIdlePause)
{
    Observed seen;
    std::optional<double> firstRepeat;
    bool lockedRepeatPlayed = false;
    std::optional<double> repeatAfterLock;
    runWithLearner(seen, [&](Learner& learner) {
        startLesson(seen, learner);
        // The repeat control: plays at once, then rests for 1600 ms from that tap.
        std::size_t before = learner.playCount();
        const auto repeat = learner.tapAfterRest("repeatButton", kIdlePause);
        if (learner.waitFor([&] { return seen.plays.size() > before; })) {
            std::lock_guard lock(seen.mutex);
            firstRepeat = msBetween(repeat, seen.plays.back().second);
        }
        // Late in the lock, yet after where a lock timed from before the idle pause ends.
        const auto locked = std::chrono::milliseconds(kRepeatLockMs) - 300ms;
        static_assert(kIdlePause > 300ms + 100ms);
        std::this_thread::sleep_until(repeat + locked);
        before = learner.playCount();
        learner.click();
        std::this_thread::sleep_until(repeat + std::chrono::milliseconds(kRepeatLockMs) + 200ms);
        lockedRepeatPlayed = learner.playCount() > before;
        before = learner.playCount();
        const auto again = learner.click();
        if (learner.waitFor([&] { return seen.plays.size() > before; })) {
            std::lock_guard lock(seen.mutex);
            repeatAfterLock = msBetween(again, seen.plays.back().second);
        }
    });
    EXPECT_TRUE(within(firstRepeat, 0)) << "repeat after " << firstRepeat.value_or(-1) << " ms";
    EXPECT_FALSE(lockedRepeatPlayed) << "a tap 1300 ms after a repeat played again";
    EXPECT_TRUE(within(repeatAfterLock, 0))
        << "repeat after the lock: " << repeatAfterLock.value_or(-1) << " ms";
}

TEST(RealWindowClock, TheNextQuestionFollowsARightAnswerAfterAnIdlePause)
{
    Observed seen;
    std::optional<double> answerWait;
    runWithLearner(seen, [&](Learner& learner) {
        startLesson(seen, learner);
        // On to the first question, and the wait after its right answer.
        for (const char* path : {"nextButton", "nextButton", "nextButton", "nextToButton"}) {
            const int from = [&] {
                std::lock_guard lock(seen.mutex);
                return seen.frames.back().first;
            }();
            learner.tapAfterRest(path, 100ms);
            EXPECT_TRUE(learner.waitFor([&] { return seen.frames.back().first != from; }))
                << path << " did not change the screen";
        }
        // The question screen keeps the loop busy for a while after it shows: the pause is
        // longer here, so that the loop still idles for more than the lateness allowed.
        const auto answer = learner.tapAfterRest("answer1Button", kIdlePause + 400ms);
        const int next = questionFrame(1, 2);
        if (learner.waitFor([&] { return seen.frames.back().first == next; })) {
            std::lock_guard lock(seen.mutex);
            answerWait = msBetween(answer, seen.frames.back().second);
        }
    });
    EXPECT_TRUE(within(answerWait, kAnswerWaitMs))
        << "next question after " << answerWait.value_or(-1) << " ms";
}

// A pointer moved without pause over the window sends an event more often than the stage
// draws a frame. The splash must still stand its time and fade, as on a quiet window: the
// frames and timers of the app run on time however busy the window is with events.
TEST(RealWindowClock, TheSplashGoesOnTimeWhileThePointerMovesWithoutPause)
{
    Observed seen;
    std::optional<double> menuAfter;
    runWithLearner(
        seen,
        [&](Learner& learner) {
            std::atomic<bool> moving{true};
            std::thread pointer([&] {
                for (int i = 0; moving; ++i) {
                    SDL_Event e{};
                    e.type = SDL_MOUSEMOTION;
                    e.motion.windowID = seen.windowId;
                    e.motion.x = 2 + i % 2;
                    e.motion.y = 2;
                    SDL_PushEvent(&e);
                    std::this_thread::sleep_for(5ms);
                }
            });
            const auto limit =
                std::chrono::milliseconds(kSplashMs + static_cast<int>(kSplashFadeSeconds * 1000)) +
                1s;
            if (learner.waitFor([&] { return seen.centres.count("startButton") != 0; }, limit)) {
                std::lock_guard lock(seen.mutex);
                menuAfter = msBetween(seen.firstPresent, Clock::now());
            }
            moving = false;
            pointer.join();
        },
        true);
    // The menu's Start shows once the splash has stood and faded (timed from the window's
    // opening, a moment before its first frame), and not much later.
    const double wanted = kSplashMs + kSplashFadeSeconds * 1000;
    EXPECT_TRUE(menuAfter && *menuAfter >= kSplashMs && *menuAfter <= wanted + kLatenessMs)
        << "the menu showed after " << menuAfter.value_or(-1) << " ms of a busy pointer";
}

} // namespace
} // namespace su::test
