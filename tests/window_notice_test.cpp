// The real window on SDL's invisible video driver, with no sound device: the learner is
// told in the window, not only on standard error. A script of drive commands, played on
// the window's real clock, starts a lesson so that a phrase plays.

#include <gtest/gtest.h>

#include "app_process.h"
#include "test_files.h"
#include "window_session.h"

namespace su {
namespace {

TEST(WindowNoticeTest, WithoutASoundDeviceTheWindowSaysSoWhenTheFirstPhrasePlays)
{
    test::TempDir dir;
    test::putFile(dir.path() / "lesson.script", "tap startButton\nwait 1500\nquit\n");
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
}

TEST(WindowNoticeTest, WithASoundDeviceThereIsNoNotice)
{
    test::TempDir dir;
    test::putFile(dir.path() / "lesson.script", "tap startButton\nwait 1500\nquit\n");
    test::ProcessOptions options;
    options.args = {"--data-dir", (dir.path() / "data").string()};
    options.setEnv = {{"SDL_VIDEODRIVER", "dummy"},
                      {"SDL_AUDIODRIVER", "dummy"},
                      {"SPANISH_UNIT1_SCRIPT", (dir.path() / "lesson.script").string()}};
    const auto run = test::runApp(options);
    EXPECT_EQ(run.exitCode(), 0) << run.err;
    EXPECT_EQ(run.err.find(kNoSoundNotice), std::string::npos) << run.err;
}

} // namespace
} // namespace su
