// Two copies of the app on one data folder, as a double click on the launcher makes: the
// second says the app is already open and leaves, so that neither undoes the other's
// choices; once the first has gone, the app starts again as usual.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app_process.h"
#include "shell/course_timeline.h"
#include "storage/instance_lock.h"
#include "test_files.h"

namespace su::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

ProcessOptions windowOn(const fs::path& data, const fs::path& script)
{
    ProcessOptions options;
    options.args = {"--data-dir", data.string()};
    if (script.empty()) {
        options.args.push_back("--exit-after-first-frame");
    }
    options.setEnv = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    if (!script.empty()) {
        options.setEnv.emplace_back("SPANISH_UNIT1_SCRIPT", script.string());
    }
    return options;
}

// Whether some process holds the data folder's lock.
bool lockHeld(const fs::path& data)
{
    const int fd = ::open((data / DataDirLock::kFileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

TEST(SingleInstance, ASecondWindowOnTheSameDataFolderSaysSoAndLeaves)
{
    TempDir data;
    TempDir scripts;
    // The first copy picks lesson 3 and stays open a while: stopped as soon as it holds the
    // folder, it stays until the test lets it go on.
    const fs::path script = scripts.path() / "stay.txt";
    std::ofstream(script) << "tap part3.part3Button\nwait 1000\nquit\n";
    AppProcess first(windowOn(data.path(), script));
    first.closeInput();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!lockHeld(data.path()) && std::chrono::steady_clock::now() < deadline) {
        first.pump(std::chrono::steady_clock::now() + 20ms);
    }
    ASSERT_TRUE(lockHeld(data.path())) << "the first copy never took the folder: " << first.err();
    ::kill(first.pid(), SIGSTOP);

    const ProcessResult second = runApp(windowOn(data.path(), {}));
    EXPECT_EQ(second.exitCode(), kAlreadyOpenExitCode) << second.err;
    EXPECT_NE(second.err.find("already open"), std::string::npos) << second.err;
    EXPECT_EQ(second.err.find("first frame"), std::string::npos)
        << "the second copy showed a window";
    // A script in the drive mode does not run on the folder either.
    ProcessOptions drive;
    drive.args = {"--drive", "--data-dir", data.path().string()};
    const ProcessResult driven = runApp(drive, "tap part5.part5Button\nquit\n");
    EXPECT_EQ(driven.exitCode(), kAlreadyOpenExitCode) << driven.err;
    EXPECT_NE(driven.err.find("already open"), std::string::npos) << driven.err;
    EXPECT_TRUE(driven.lines.empty()) << "the refused run answered commands";
    ::kill(first.pid(), SIGCONT);

    EXPECT_EQ(WEXITSTATUS(first.wait()), 0) << first.err();
    EXPECT_EQ(first.err().find("already open"), std::string::npos) << first.err();

    // With the first gone the app opens as usual, on the lesson the first one chose.
    const ProcessResult third = runApp(windowOn(data.path(), {}));
    EXPECT_EQ(third.exitCode(), 0) << third.err;
    EXPECT_EQ(third.err.find("already open"), std::string::npos) << third.err;
    std::ifstream store(data.path() / (std::string(kStoreName) + ".store.json"));
    const std::string stored((std::istreambuf_iterator<char>(store)), {});
    EXPECT_NE(stored.find("\"lessonSelected\": 3"), std::string::npos) << stored;
}

TEST(SingleInstance, ADriveRunHoldsTheFolderAgainstAnother)
{
    TempDir data;
    ProcessOptions first;
    first.args = {"--drive", "--data-dir", data.path().string()};
    AppProcess holder(first);
    holder.send("state\n");
    holder.pump(std::chrono::steady_clock::now() + 20s, 1);
    ASSERT_TRUE(lockHeld(data.path())) << holder.err();
    const ProcessResult refused = runApp(first, "quit\n");
    EXPECT_EQ(refused.exitCode(), kAlreadyOpenExitCode) << refused.err;
    EXPECT_NE(refused.err.find("already open"), std::string::npos) << refused.err;
    holder.send("quit\n");
    holder.closeInput();
    EXPECT_EQ(WEXITSTATUS(holder.wait()), 0) << holder.err();
}

TEST(SingleInstance, ALockFileThatIsNoPlainFileCountsAsHeldAndSaysWhatToRemove)
{
    const struct {
        const char* what;
        void (*make)(const fs::path& lock);
        const char* said;
    } cases[] = {
        {"a symbolic link", [](const fs::path& l) { fs::create_symlink("/tmp/elsewhere", l); },
         "is a symbolic link"},
        {"a dangling link to a folder",
         [](const fs::path& l) { fs::create_directory_symlink(l.parent_path() / "gone", l); },
         "is a symbolic link"},
        {"a folder", [](const fs::path& l) { fs::create_directory(l); }, "is a folder"},
        {"a pipe", [](const fs::path& l) { ASSERT_EQ(::mkfifo(l.c_str(), 0600), 0); },
         "is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        const fs::path lock = data.path() / DataDirLock::kFileName;
        c.make(lock);
        for (const bool window : {false, true}) {
            ProcessOptions options = windowOn(data.path(), {});
            if (!window) {
                options.args = {"--drive", "--data-dir", data.path().string()};
            }
            const ProcessResult run = runApp(options, "quit\n");
            EXPECT_EQ(run.exitCode(), kAlreadyOpenExitCode) << run.err;
            EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("remove it"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(lock.string()), std::string::npos) << run.err;
        }
        EXPECT_EQ(fs::symlink_status(lock).type() == fs::file_type::symlink,
                  std::string(c.said) == "is a symbolic link")
            << "the lock file was replaced";
    }
}

} // namespace
} // namespace su::test
