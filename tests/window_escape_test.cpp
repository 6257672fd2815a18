// F11 and Escape in the real window, with events pushed into SDL's queue and the window's own
// loop handling them: it closes the box on top (the options menu, an instruction overlay,
// the review of mistakes, the window's own notice) and keeps the screen; with no box open
// it is Back, as it always was, down to leaving the app from the main menu. Full screen on
// and off, granted or not, leaves the stage drawn for the window's size and taps landing
// where they are drawn.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "backends/sdl/sdl_text.h"
#include "backends/sdl/window.h"
#include "course/frames.h"
#include "course_fixture.h"
#include "screens/main_menu_screen.h"
#include "shell/course_timeline.h"
#include "storage/directory_storage.h"
#include "storage/file_shared_objects.h"

namespace su::test {
namespace {

class SilentAudio : public Audio {
public:
    bool load(const std::string&) override { return true; }
    int play(const std::string&) override { return 1; }
};

void pushKey(SDL_Keycode sym)
{
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && window == nullptr; ++id) {
        window = SDL_GetWindowFromID(id);
    }
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = window != nullptr ? SDL_GetWindowID(window) : 0;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        SDL_PushEvent(&e);
    }
}

// One thing the learner does, and what the window must then show.
struct Step {
    const char* what;
    std::function<void(WindowNotices&)> act;
    std::function<bool(const WindowNotices&)> done;
};

// The course with the window's own platform pieces, as the desktop program puts them
// together, but with silent sound.
struct WindowCourse {
    WindowCourse()
    {
        scheduler.setAlwaysDisplayFrames(false);
        course.start();
        scheduler.runUntil(scheduler.now());
    }
    TempDir data;
    Scheduler scheduler;
    SilentAudio audio;
    SeededRandom random{3};
    SdlAppControl app;
    KeyEvents keys{app};
    Gestures gestures;
    RecordingLinks links;
    SdlText text;
    DirectoryStorage storage{data.path(), scheduler};
    FileSharedObjectStore store{data.path()};
    LocalCalendar calendar;
    Platform platform{scheduler, audio, random,  keys,  gestures, app,
                      links,     text,  storage, store, calendar};
    CourseTimeline course{platform, courseContent()};
};

// Runs the window until every step is seen done (or a watchdog gives up), each step acting
// once the one before it shows its result.
void runSteps(WindowCourse& w, const std::vector<Step>& steps)
{
    CourseTimeline& course = w.course;
    SdlAppControl& app = w.app;
    const auto frame = [&] { return course.timeline().currentFrame(); };
    std::size_t at = 0;
    bool acted = false;
    std::mutex m;
    std::condition_variable cv;
    bool over = false;
    std::atomic<bool> watchdogFired{false};
    WindowHooks hooks{w.scheduler,
                      w.keys,
                      w.gestures,
                      app,
                      [&]() -> DisplayObject& { return course.root(); },
                      w.text,
                      courseContent().dir,
                      false,
                      {},
                      {},
                      {}};
    // Each pass of the loop: once the last step is seen done, the next one acts.
    hooks.updateNotices = [&](WindowNotices& notices) {
        if (at == steps.size()) {
            return;
        }
        if (acted && steps[at].done(notices)) {
            ++at;
            acted = false;
        }
        if (at < steps.size() && !acted) {
            acted = true;
            steps[at].act(notices);
        }
    };
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return over; })) {
            watchdogFired = true;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    EXPECT_EQ(runWindow(hooks), 0);
    // The last step ends the loop: it is seen done once the window has closed.
    if (const WindowNotices none; acted && at + 1 == steps.size() && steps[at].done(none)) {
        ++at;
    }
    {
        std::lock_guard lock(m);
        over = true;
    }
    cv.notify_one();
    watchdog.join();
    EXPECT_FALSE(watchdogFired) << "stuck at: " << (at < steps.size() ? steps[at].what : "-");
    EXPECT_EQ(at, steps.size()) << "stuck at: " << (at < steps.size() ? steps[at].what : "-")
                                << " on frame " << frame();
}

TEST(RealWindowEscape, ClosesTheBoxOnTopAndIsBackWithNoBoxOpen)
{
    WindowCourse w;
    CourseTimeline& course = w.course;
    SdlAppControl& app = w.app;
    const auto frame = [&] { return course.timeline().currentFrame(); };
    const auto shows = [&](const char* path) {
        const DisplayObject* node = course.root().find(path);
        return node != nullptr && visibleOnStage(*node);
    };
    const auto tap = [&](const std::string& path) {
        DisplayObject* node = course.root().find(path);
        ASSERT_NE(node, nullptr) << path << " on frame " << frame();
        su::tap(*node);
    };
    const auto escape = [](WindowNotices&) { pushKey(SDLK_ESCAPE); };
    const int listen1 = listenFrame(1, 1);

    const std::vector<Step> steps{
        {"the Menu key opens the options menu", [](WindowNotices&) { pushKey(SDLK_MENU); },
         [&](const WindowNotices&) { return shows("options_mc"); }},
        {"Escape closes the options menu", escape,
         [&](const WindowNotices&) { return !shows("options_mc") && frame() == kMainMenuFrame; }},
        {"Start shows the listen screen's instructions",
         [&](WindowNotices&) { tap("startButton"); },
         [&](const WindowNotices&) { return frame() == listen1 && shows("infoMessage1"); }},
        {"Escape closes the instruction overlay", escape,
         [&](const WindowNotices&) { return !shows("infoMessage1") && frame() == listen1; }},
        {"Escape with no box open goes back", escape,
         [&](const WindowNotices&) { return frame() == kMainMenuFrame; }},
        {"a lesson of skips opens the review of its mistakes",
         [&](WindowNotices&) {
             tap("startButton");
             tap("infoMessage1.msgBackLayer");
             for (const char* next : {"nextButton", "nextButton", "nextButton", "nextToButton"}) {
                 tap(next);
             }
             for (int i = 0; i < 12 && frame() != resultsFrame(1); ++i) {
                 for (const char* overlay : {"infoMessage2", "infoMessage3", "infoMessage4"}) {
                     if (shows(overlay)) {
                         tap(std::string(overlay) + ".msgBackLayer");
                     }
                 }
                 tap("skipButton");
             }
             tap("reviewButton");
         },
         [&](const WindowNotices&) { return shows("reviewSheet"); }},
        {"Escape closes the review", escape,
         [&](const WindowNotices&) { return !shows("reviewSheet") && frame() == resultsFrame(1); }},
        {"Escape on the results goes back", escape,
         [&](const WindowNotices&) { return frame() == kMainMenuFrame; }},
        {"the window's notice shows", [](WindowNotices& n) { n.show("A notice of the window"); },
         [](const WindowNotices& n) { return !n.text().empty(); }},
        {"Escape closes the notice", escape,
         [&](const WindowNotices& n) {
             return n.text().empty() && frame() == kMainMenuFrame && !app.exited();
         }},
        {"Escape on the main menu leaves the app", escape,
         [&](const WindowNotices&) { return app.exited(); }},
    };

    runSteps(w, steps);
}

// A click at the centre of a control, where the window draws it now.
void clickOn(const DisplayObject& control)
{
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && window == nullptr; ++id) {
        window = SDL_GetWindowFromID(id);
    }
    ASSERT_NE(window, nullptr);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const double scale = std::min(w / kStageWidth, h / kStageHeight);
    const double x = (w - kStageWidth * scale) / 2 + (stageX(control) + control.width / 2) * scale;
    const double y =
        (h - kStageHeight * scale) / 2 + (stageY(control) + control.height / 2) * scale;
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(y);
        SDL_PushEvent(&e);
    }
}

TEST(RealWindowFullScreen, TapsLandWhereTheStageIsDrawnWithFullScreenOnAndOff)
{
    WindowCourse w;
    // The splash stands and fades on the virtual clock: the window opens on the menu.
    w.scheduler.runUntil(w.scheduler.now() +
                         static_cast<TimeUs>(kSplashMs + kSplashFadeSeconds * 1000 + 100) * 1000);
    CourseTimeline& course = w.course;
    const auto frame = [&] { return course.timeline().currentFrame(); };
    const auto click = [&](const char* path) {
        const DisplayObject* node = course.root().find(path);
        ASSERT_NE(node, nullptr) << path;
        clickOn(*node);
    };
    const auto always = [](const WindowNotices&) { return true; };
    const std::vector<Step> steps{
        {"the splash goes", [](WindowNotices&) {},
         [&](const WindowNotices&) {
             const DisplayObject* splash = course.root().find("splashScreen1");
             return splash == nullptr || !visibleOnStage(*splash) || splash->alpha <= 0;
         }},
        {"F11", [](WindowNotices&) { pushKey(SDLK_F11); }, always},
        {"a click on Start", [&](WindowNotices&) { click("startButton"); },
         [&](const WindowNotices&) { return frame() == listenFrame(1, 1); }},
        {"F11 again", [](WindowNotices&) { pushKey(SDLK_F11); }, always},
        {"a click on the instructions", [&](WindowNotices&) { click("infoMessage1.msgBackLayer"); },
         [&](const WindowNotices&) {
             const DisplayObject* o = course.root().find("infoMessage1");
             return o != nullptr && !visibleOnStage(*o);
         }},
        {"a click on Home", [&](WindowNotices&) { click("homeButton"); },
         [&](const WindowNotices&) { return frame() == kMainMenuFrame; }},
        {"the end",
         [](WindowNotices&) {
             SDL_Event q{};
             q.type = SDL_QUIT;
             SDL_PushEvent(&q);
         },
         always},
    };
    runSteps(w, steps);
}

} // namespace
} // namespace su::test
