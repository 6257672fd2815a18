// The window's script player and the drive mode carry out the same commands through one
// routine: the same script, played in the real window (dummy video driver, real clock)
// and in the drive mode on the same seed, leaves the same files behind.

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "app_process.h"
#include "course_times.h"
#include "storage/instance_lock.h"
#include "test_files.h"

namespace su::test {
namespace {

namespace fs = std::filesystem;

// The progress in a data folder; the window's lock on the folder, and the folder in which
// it keeps its rasterised pictures, are not progress.
std::map<std::string, std::string> filesIn(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() == DataDirLock::kFileName || entry.is_directory()) {
            continue;
        }
        files[entry.path().filename().string()] = fileBytes(entry.path());
    }
    return files;
}

TEST(ScriptPlayer, AScriptInTheWindowLeavesTheSameFilesAsTheDriveMode)
{
    // Every learner's command but wait: taps by path and at points (the overlay's backdrop,
    // then the listen screen's Next button), an overlay hidden for good, wrong answers, a
    // key by code and one in halves, a swipe, and Back, which leaves the lesson.
    const std::vector<std::string> commands = {
        "tap startButton",
        "tapat 420 700",
        "tapat 420 700",
        "tap nextButton",
        "tap nextButton",
        "tap nextToButton",
        "tap infoMessage2.hideMsgCheckbox",
        "tap infoMessage2.msgBackLayer",
        "tap answer2Button",
        "tap answer3Button",
        "key 95",
        "swipe left",
        "keydown back",
        "keyup back",
        "tap part3.part3Button",
    };
    ProcessOptions options;
    options.setEnv = {{"SPANISH_UNIT1_CONTENT", SU_SOURCE_CONTENT_DIR}};

    TempDir driveData;
    const ProcessResult drive = runDrive(driveData.path().string(), commands, options);
    ASSERT_EQ(drive.exitCode(), 0) << drive.err;
    for (const auto& line : drive.lines) {
        EXPECT_EQ(line.find("\"ok\":false"), std::string::npos) << line;
    }

    TempDir windowData;
    TempDir scratch;
    const fs::path script = scratch.path() / "learner.txt";
    {
        std::ofstream out(script);
        for (const auto& c : commands) {
            out << c << "\n";
        }
        out << "quit\n";
    }
    ProcessOptions window = options;
    window.args = {"--data-dir", windowData.path().string(), "--seed", "7"};
    window.setEnv.emplace_back("SPANISH_UNIT1_SCRIPT", script.string());
    const ProcessResult played = runApp(window);
    ASSERT_EQ(played.exitCode(), 0) << played.err;
    EXPECT_EQ(played.err.find("script:"), std::string::npos) << played.err;

    const auto written = filesIn(driveData.path());
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(filesIn(windowData.path()), written);
}

// A script's desktop keys go through the window's own input: Tab finds Start, and each
// Return then acts where the focus starts on the next screen or box.
TEST(ScriptPlayer, DesktopKeysWorkTheFocusInTheWindow)
{
    TempDir scratch;
    const fs::path script = scratch.path() / "keys.txt";
    // The splash passes on the app's clock before the window opens; the keys go in once
    // the window is up.
    putFile(script, "skip " + std::to_string(kSplashOverMs + 100) +
                        "\nwait 0\npress Tab\npress Return\nwait 300\npress Return\n"
                        "wait 300\npress Return\nwait 300\npress NoSuchKey\nquit\n");
    ProcessOptions window;
    window.args = {"--data-dir", (scratch.path() / "data").string()};
    window.setEnv = {{"SDL_VIDEODRIVER", "dummy"},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"SPANISH_UNIT1_SCRIPT", script.string()}};
    const ProcessResult played = runApp(window);
    EXPECT_EQ(played.exitCode(), 0) << played.err;
    EXPECT_NE(played.err.find("script ended on frame 10"), std::string::npos) << played.err;
    EXPECT_NE(played.err.find("script: press: no key NoSuchKey"), std::string::npos) << played.err;
}

} // namespace
} // namespace su::test
