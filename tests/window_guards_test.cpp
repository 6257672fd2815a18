// The real window, on SDL's invisible video driver and its real clock, against what an
// impatient or unlucky learner does to it: taps on a link while the desktop is slow to
// open it, a data folder that stops taking saves, and a script file that is no file.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app_process.h"
#include "backends/sdl/window.h"
#include "course_times.h"
#include "test_files.h"

namespace su::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kScriptBytes = 16 * 1024 * 1024; // the most a script file may hold

ProcessOptions windowWithScript(const fs::path& dir, const std::string& script)
{
    putFile(dir / "window.script", script);
    ProcessOptions options;
    options.args = {"--data-dir", (dir / "data").string()};
    options.setEnv = {{"SDL_VIDEODRIVER", "dummy"},
                      {"SDL_AUDIODRIVER", "dummy"},
                      {"SPANISH_UNIT1_SCRIPT", (dir / "window.script").string()}};
    return options;
}

// Whether two screenshots of the window agree in the strip near the bottom of the stage
// where the window's notices show.
bool sameStrip(const fs::path& a, const fs::path& b)
{
    SDL_Surface* x = IMG_Load(a.c_str());
    SDL_Surface* y = IMG_Load(b.c_str());
    bool same = x != nullptr && y != nullptr && x->w == y->w && x->h == y->h &&
                x->format->format == y->format->format;
    for (int row = same ? x->h * 88 / 100 : 0; same && row < x->h * 97 / 100; ++row) {
        same = std::memcmp(static_cast<std::uint8_t*>(x->pixels) + row * x->pitch,
                           static_cast<std::uint8_t*>(y->pixels) + row * y->pitch,
                           static_cast<std::size_t>(x->w) * x->format->BytesPerPixel) == 0;
    }
    SDL_FreeSurface(x);
    SDL_FreeSurface(y);
    return same;
}

std::size_t linesIn(const fs::path& file)
{
    const std::string text = fs::exists(file) ? fileBytes(file) : std::string();
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(WindowLinks, QuickTapsOnALinkWhileItsOpenerRunsStartOneOpener)
{
    TempDir dir;
    // A desktop opener that takes its time, as one starting a browser does.
    const fs::path bin = dir.path() / "bin";
    const fs::path opened = dir.path() / "opened.txt";
    fs::create_directories(bin);
    putFile(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >> '" + opened.string() + "'\nsleep 1\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // The splash passes on the app's clock before the window opens.
    std::string script = "skip " + std::to_string(kSplashOverMs + 100) + "\n";
    for (int i = 0; i < 100; ++i) {
        script += "tap moreLessonsButton\nwait 10\n";
    }
    script += "wait 500\nquit\n";
    ProcessOptions options = windowWithScript(dir.path(), script);
    options.setEnv.emplace_back("PATH", bin.string() + ":" + std::getenv("PATH"));
    const auto run = runApp(options);
    ASSERT_EQ(run.exitCode(), 0) << run.err;
    EXPECT_EQ(linesIn(opened), 1u) << fileBytes(opened);
}

// A save that fails shows on screen, naming the folder and the reason, while the menu goes
// on showing what is kept in memory; a later save that reaches the disk takes it away.
TEST(WindowSaving, AFailedSaveShowsANoticeThatGoesOnceASaveSucceeds)
{
    TempDir dir;
    const fs::path data = dir.path() / "data";
    const fs::path before = dir.path() / "before.png";
    const fs::path failing = dir.path() / "failing.png";
    const fs::path after = dir.path() / "after.png";
    // The splash passes on the app's clock before the window opens; after each screenshot
    // the test has a second to stop the app while it changes the folder.
    ProcessOptions options = windowWithScript(
        dir.path(), "skip " + std::to_string(kSplashOverMs + 100) +
                        "\ntap part2.part2Button\nwait 300\nscreenshot " + before.string() +
                        "\nwait 1000\ntap part3.part3Button\nwait 300\n" + "screenshot " +
                        failing.string() + "\nwait 1000\n" +
                        "tap part4.part4Button\nwait 300\nscreenshot " + after.string() +
                        "\nwait 200\nquit\n");
    AppProcess app(options);
    app.closeInput();
    const auto waitFor = [&app](const fs::path& file) {
        const auto deadline = AppProcess::Clock::now() + std::chrono::seconds(30);
        while (!fs::exists(file) && AppProcess::Clock::now() < deadline) {
            app.pump(AppProcess::Clock::now() + std::chrono::milliseconds(5));
        }
        return fs::exists(file);
    };
    // Stopped, the app takes no step of its script while the folder changes; its waits
    // run out on the real clock meanwhile, so the next tap comes as soon as it goes on.
    const auto whileStopped = [&app](const std::function<void()>& change) {
        ::kill(app.pid(), SIGSTOP);
        change();
        ::kill(app.pid(), SIGCONT);
    };
    // While the script waits, the folder goes and a file stands in its way; then it is
    // let back.
    ASSERT_TRUE(waitFor(before)) << app.err();
    whileStopped([&] {
        fs::remove_all(data);
        putFile(data, "in the way");
    });
    ASSERT_TRUE(waitFor(failing)) << app.err();
    whileStopped([&] { fs::remove(data); });
    ASSERT_TRUE(waitFor(after)) << app.err();
    EXPECT_EQ(WEXITSTATUS(app.wait()), 0) << app.err();
    const std::string notice = std::string("spanish-unit1: Progress is not being saved: cannot "
                                           "save progress in ") +
                               data.string();
    EXPECT_NE(app.err().find(notice), std::string::npos) << app.err();
    EXPECT_NE(app.err().find("Not a directory"), std::string::npos) << app.err();
    EXPECT_NE(app.err().find("is saved again"), std::string::npos) << app.err();
    EXPECT_NE(fileBytes(data / (std::string("zeqLearnApp") + ".store.json")).find("4"),
              std::string::npos);
    // On screen: the notice's strip differs while the save fails, and is gone after.
    EXPECT_FALSE(sameStrip(before, failing)) << "no notice on screen";
    EXPECT_TRUE(sameStrip(before, after)) << "the notice stayed";
}

// A picture that cannot be drawn, though it begins as an SVG and so passes the start-up
// check, leaves a mark in its place and is named on screen, once.
TEST(WindowPictures, ADamagedPictureIsShownAsAMarkAndNamedInANotice)
{
    TempDir dir;
    const fs::path content = dir.path() / "content";
    fs::create_directories(content / "pictures");
    for (const auto& entry : fs::directory_iterator(SU_SOURCE_CONTENT_DIR)) {
        if (entry.path().filename() != "pictures") {
            fs::create_symlink(entry.path(), content / entry.path().filename());
        }
    }
    for (const auto& entry : fs::directory_iterator(fs::path(SU_SOURCE_CONTENT_DIR) / "pictures")) {
        fs::copy_file(entry.path(), content / "pictures" / entry.path().filename());
    }
    const fs::path damaged = content / "pictures" / "splash.svg";
    putFile(damaged, fileBytes(damaged).substr(0, 120));
    const fs::path shot = dir.path() / "shot.png";
    ProcessOptions options = windowWithScript(dir.path(), "wait 600\nscreenshot " + shot.string() +
                                                              "\nwait 100\nquit\n");
    options.setEnv.emplace_back("SPANISH_UNIT1_CONTENT", content.string());
    const auto run = runApp(options);
    ASSERT_EQ(run.exitCode(), 0) << run.err;
    const std::string notice =
        "spanish-unit1: A picture of the course could not be drawn: " + damaged.string() + "\n";
    const auto at = run.err.find(notice);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(notice, at + 1), std::string::npos) << "said more than once";
    EXPECT_TRUE(fs::exists(shot)) << run.err;
}

// The display server goes away while the window is open: the app ends with a status of
// its own and says why, not with the status of a command line not understood.
TEST(WindowDisplay, ALostDisplayEndsTheRunWithItsOwnStatus)
{
    TempDir dir;
    ProcessOptions server;
    server.program = "/usr/bin/Xvfb";
    // The server finds a free display itself and names it on its standard output once it
    // takes clients.
    server.args = {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    if (!fs::exists(server.program)) {
        GTEST_SKIP() << "no Xvfb on this machine";
    }
    AppProcess xvfb(server);
    xvfb.pump(AppProcess::Clock::now() + std::chrono::seconds(20), 1);
    ASSERT_EQ(xvfb.outLines().size(), 1u) << xvfb.err();
    const std::string display = ":" + xvfb.outLines().front();
    // The window shows its first frame, then the server goes away under it.
    const fs::path shown = dir.path() / "shown.png";
    ProcessOptions options = windowWithScript(dir.path(), "wait 0\nscreenshot " + shown.string() +
                                                              "\nwait 60000\nquit\n");
    options.setEnv = {{"DISPLAY", display},
                      {"SDL_VIDEODRIVER", "x11"},
                      {"SDL_AUDIODRIVER", "dummy"},
                      {"SPANISH_UNIT1_SCRIPT", (dir.path() / "window.script").string()}};
    AppProcess app(options);
    app.closeInput();
    const auto shownDeadline = AppProcess::Clock::now() + std::chrono::seconds(20);
    while (!fs::exists(shown) && AppProcess::Clock::now() < shownDeadline &&
           !app.pump(AppProcess::Clock::now() + std::chrono::milliseconds(10))) {
    }
    ASSERT_TRUE(fs::exists(shown)) << app.err();
    xvfb.kill();
    const int status = app.wait();
    ASSERT_TRUE(WIFEXITED(status)) << app.err();
    EXPECT_EQ(WEXITSTATUS(status), kLostDisplayExitCode) << app.err();
    EXPECT_NE(app.err().find("connection to the display was lost"), std::string::npos) << app.err();
}

// A script is read as the drive mode reads its input: within bounds, never waiting on a
// pipe or a device, and a folder is no script; time is skipped only at its start. Each is
// refused with the file's name before the window opens.
TEST(WindowScript, AScriptFileThatIsNoPlainFileOrTooLargeIsRefusedBeforeTheWindowOpens)
{
    TempDir dir;
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder");
    const fs::path huge = dir.path() / "huge.script";
    {
        std::ofstream out(huge);
        const std::string line = "wait 1\n";
        for (std::size_t n = 0; n <= kScriptBytes / line.size(); ++n) {
            out << line;
        }
    }
    putFile(dir.path() / "long-line.script", "wait 1" + std::string(70 * 1024, ' ') + "\nquit\n");
    putFile(dir.path() / "late-skip.script", "tap startButton\nskip 100\nquit\n");
    putFile(dir.path() / "bad-skip.script", "skip -5\nquit\n");
    const struct {
        const char* what;
        fs::path file;
        const char* said;
    } cases[] = {
        {"a pipe nobody writes to", fifo, "is not a plain file"},
        {"an endless device", "/dev/zero", "is not a plain file"},
        {"a folder", dir.path() / "folder", "is a folder"},
        {"a file past the limit", huge, "is larger than"},
        {"a line past the drive mode's limit", dir.path() / "long-line.script", "longer than"},
        {"a skip after a command", dir.path() / "late-skip.script", "skip comes before"},
        {"a skip that is no time", dir.path() / "bad-skip.script", "not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessOptions options;
        options.args = {"--data-dir", (dir.path() / "data").string()};
        options.setEnv = {{"SDL_VIDEODRIVER", "dummy"},
                          {"SDL_AUDIODRIVER", "dummy"},
                          {"SPANISH_UNIT1_SCRIPT", c.file.string()}};
        const auto started = std::chrono::steady_clock::now();
        const auto run = runApp(options);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_NE(run.exitCode(), 0) << run.err;
        EXPECT_NE(run.err.find(c.file.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("first frame"), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace su::test
