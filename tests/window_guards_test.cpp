// The real window, on SDL's invisible video driver and its real clock, against what an
// impatient or unlucky learner does to it: taps on a link while the desktop is slow to
// open it, a data folder that stops taking saves, and a script file that is no file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_process.h"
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
    std::string script = "wait 2600\n";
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

// A script is read as the drive mode reads its input: within bounds, never waiting on a
// pipe or a device, and a folder is no script. Each is refused with the file's name
// before the window opens.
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
