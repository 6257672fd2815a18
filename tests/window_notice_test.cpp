// The real window on SDL's invisible video driver, with no sound device: the learner is
// told in the window, not only on standard error. A script of drive commands, played on
// the window's real clock, starts a lesson so that a phrase plays: 800 ms after Start, on
// the same clock as the script's wait of 900 ms, so always before it runs out.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app_process.h"
#include "backends/sdl/sdl_text.h"
#include "backends/sdl/window.h"
#include "course_times.h"
#include "test_files.h"
#include "window_session.h"

namespace su {
namespace {

TEST(WindowNoticeTest, WithoutASoundDeviceTheWindowSaysSoWhenTheFirstPhrasePlays)
{
    test::TempDir dir;
    const auto shot = dir.path() / "window.png";
    test::putFile(dir.path() / "lesson.script",
                  "tap startButton\n" + test::waitCommand(kPhraseDelayMs + 100) + "\nscreenshot " +
                      shot.string() + "\nwait 50\nquit\n");
    test::ProcessOptions options;
    options.args = {"--data-dir", (dir.path() / "data").string()};
    options.setEnv = {{"SDL_VIDEODRIVER", "dummy"},
                      {"SDL_AUDIODRIVER", "no-such-driver"},
                      {"SPANISH_UNIT1_SCRIPT", (dir.path() / "lesson.script").string()}};
    const auto run = test::runApp(options);
    EXPECT_EQ(run.exitCode(), 0) << run.err;
    EXPECT_NE(run.err.find(std::string("spanish-unit1: ") + kNoSoundNotice + "\n"),
              std::string::npos)
        << run.err;
    // The window's own frame, notice and all, written by the script's screenshot.
    EXPECT_EQ(test::fileBytes(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(WindowNoticeTest, WithASoundDeviceThereIsNoNotice)
{
    test::TempDir dir;
    test::putFile(dir.path() / "lesson.script",
                  "tap startButton\n" + test::waitCommand(kPhraseDelayMs + 100) + "\nquit\n");
    test::ProcessOptions options;
    options.args = {"--data-dir", (dir.path() / "data").string()};
    options.setEnv = {{"SDL_VIDEODRIVER", "dummy"},
                      {"SDL_AUDIODRIVER", "dummy"},
                      {"SPANISH_UNIT1_SCRIPT", (dir.path() / "lesson.script").string()}};
    const auto run = test::runApp(options);
    EXPECT_EQ(run.exitCode(), 0) << run.err;
    EXPECT_EQ(run.err.find(kNoSoundNotice), std::string::npos) << run.err;
}

TEST(WindowNoticeTest, AMoveOfProgressFromTheOldFolderIsShownOnceInTheWindow)
{
    // A learner starting from the launcher sees no terminal: the window itself says where
    // the progress went, on the first start only.
    test::TempDir dir;
    const auto home = dir.path() / "home";
    std::filesystem::create_directories(home / ".local/share/spanish-unit1");
    test::putFile(home / ".local/share/spanish-unit1/dataqvt-001-l1.txt", "3,1,0");
    test::putFile(dir.path() / "menu.script", "wait 300\nquit\n");
    test::ProcessOptions options;
    options.setEnv = {{"SDL_VIDEODRIVER", "dummy"},
                      {"SDL_AUDIODRIVER", "dummy"},
                      {"HOME", home.string()},
                      {"XDG_DATA_HOME", ""},
                      {"XDG_CACHE_HOME", (dir.path() / "cache").string()},
                      {"SPANISH_UNIT1_SCRIPT", (dir.path() / "menu.script").string()}};
    const std::string notice = "spanish-unit1: Your earlier progress is now kept in "
                               "~/.local/share/io.github.spanishunit1.SpanishUnit1\n";
    const auto first = test::runApp(options);
    EXPECT_EQ(first.exitCode(), 0) << first.err;
    EXPECT_NE(first.err.find(notice), std::string::npos) << first.err;
    EXPECT_EQ(test::fileBytes(home / ".local/share/io.github.spanishunit1.SpanishUnit1" /
                              "dataqvt-001-l1.txt"),
              "3,1,0");

    const auto second = test::runApp(options);
    EXPECT_EQ(second.exitCode(), 0) << second.err;
    EXPECT_EQ(second.err.find("earlier progress"), std::string::npos) << second.err;
}

// The first window of this process, which is the one runWindow opened.
SDL_Window* openWindow()
{
    for (Uint32 id = 1; id < 16; ++id) {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) {
            return w;
        }
    }
    return nullptr;
}

void push(SDL_Event e)
{
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(WindowLoopTest, ATapDismissesTheNoticeAndCtrlQQuits)
{
    Scheduler scheduler;
    SdlAppControl app;
    KeyEvents keys(app);
    Gestures gestures;
    SdlText text;
    const std::filesystem::path fonts = std::filesystem::path(SU_SOURCE_CONTENT_DIR) / "fonts";
    text.registerFont("Verdana", false, (fonts / "DejaVuSans.ttf").string());
    text.registerFont("Verdana", true, (fonts / "DejaVuSans-Bold.ttf").string());
    auto root = std::make_shared<DisplayObject>(NodeType::Clip, "");
    WindowHooks hooks{scheduler,
                      keys,
                      gestures,
                      app,
                      [&root]() -> DisplayObject& { return *root; },
                      text,
                      SU_SOURCE_CONTENT_DIR,
                      false,
                      {},
                      {},
                      {}};

    bool shown = false;
    bool dismissed = false;
    int minWidth = 0;
    int minHeight = 0;
    hooks.updateNotices = [&](WindowNotices& notices) {
        if (!shown) {
            shown = true;
            notices.show(kNoSoundNotice);
        } else if (notices.text().empty() && !dismissed) {
            dismissed = true;
            // The window keeps its smallest size while the learner uses it.
            SDL_GetWindowMinimumSize(openWindow(), &minWidth, &minHeight);
            SDL_Event quit{};
            quit.type = SDL_KEYDOWN;
            quit.key.keysym.sym = SDLK_q;
            quit.key.keysym.scancode = SDL_SCANCODE_Q;
            quit.key.keysym.mod = KMOD_LCTRL;
            quit.key.state = SDL_PRESSED;
            push(quit);
        }
    };
    // A tap in the middle of the notice's strip near the bottom of the stage.
    hooks.afterFirstPresent = [&] {
        SDL_Window* window = openWindow();
        ASSERT_NE(window, nullptr);
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const double scale = std::min(w / kStageWidth, h / kStageHeight);
        SDL_Event tap{};
        tap.type = SDL_MOUSEBUTTONDOWN;
        tap.button.windowID = SDL_GetWindowID(window);
        tap.button.button = SDL_BUTTON_LEFT;
        tap.button.state = SDL_PRESSED;
        tap.button.x = static_cast<int>(w / 2.0);
        tap.button.y = static_cast<int>((h - kStageHeight * scale) / 2 + 758 * scale);
        push(tap);
    };

    // A watchdog closes the window should the loop never see the events.
    std::mutex m;
    std::condition_variable cv;
    bool over = false;
    std::atomic<bool> watchdogFired{false};
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return over; })) {
            watchdogFired = true;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    const int code = runWindow(hooks);
    {
        std::lock_guard lock(m);
        over = true;
    }
    cv.notify_one();
    watchdog.join();

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dismissed) << "the tap did not dismiss the notice";
    EXPECT_FALSE(watchdogFired) << "Ctrl+Q did not quit";
    EXPECT_EQ(minWidth, kMinWindowWidth);
    EXPECT_EQ(minHeight, kMinWindowHeight);
}

} // namespace
} // namespace su
