// spanish-unit1: the course in a window, or in the scripted drive mode.

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include <CLI/CLI.hpp>

#include "backends/sdl/sdl_text.h"
#include "content/course_content.h"
#include "drive.h"
#include "headless_session.h"
#include "runtime/log.h"
#include "window_session.h"

namespace {

// The exit codes the help text and the README promise.
constexpr int kBadCommandLineExitCode = 1;
constexpr int kNoContentExitCode = 2;

constexpr const char* kExitCodesHelp = R"(Exit status:
  0  the app was left (Exit, Back on the main menu, closing the window, or quit in --drive)
  1  the command line is not understood
  2  the course content is missing or broken (see SPANISH_UNIT1_CONTENT)
  3  no display to open the window on (try --drive)

Environment:
  SPANISH_UNIT1_CONTENT  the content folder, instead of the installed one
  XDG_DATA_HOME          where progress is kept when --data-dir is not given)";

std::filesystem::path defaultDataDir()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "spanish-unit1";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "spanish-unit1";
    }
    return std::filesystem::path(".spanish-unit1");
}

int run(int argc, char** argv)
{
    CLI::App cli{"Spanish Unit 1: greetings and basic statements in spoken Spanish."};
    cli.set_version_flag("--version", std::string("spanish-unit1 ") + SU_VERSION);
    bool drive = false;
    bool fullscreen = false;
    bool verbose = false;
    bool exitAfterFirstFrame = false;
    std::string dataDir;
    std::uint64_t seed = 0;
    cli.add_flag("--drive", drive,
                 "Run headless on a virtual clock, reading commands from standard input");
    cli.add_option("--data-dir", dataDir,
                   "Where progress is kept (default: $XDG_DATA_HOME/spanish-unit1, "
                   "or ~/.local/share/spanish-unit1)");
    auto* seedOption =
        cli.add_option("--seed", seed, "Seed of the random source, to replay a run exactly");
    cli.add_flag("--fullscreen", fullscreen, "Start in full screen (F11 toggles)");
    cli.add_flag("--verbose", verbose,
                 "Write the debug trace on standard error: drawn numbers, counts, file paths "
                 "and contents");
    cli.add_flag("--exit-after-first-frame", exitAfterFirstFrame,
                 "Show the first frame, print the start-up time on standard error and exit");
    cli.footer(kExitCodesHelp);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 tells its errors apart by code; the app promises one code for all of them.
        return cli.exit(e) == 0 ? 0 : kBadCommandLineExitCode;
    }

    su::setVerboseLog(verbose);
    if (!seedOption->count()) {
        seed = std::random_device{}();
    }
    const auto data = dataDir.empty() ? defaultDataDir() : std::filesystem::path(dataDir);

    const auto contentDir = su::defaultContentDir();
    su::debugLog("content: " + contentDir.string());
    su::debugLog("data: " + data.string());
    su::debugLog("seed: " + std::to_string(seed));
    std::string error;
    const auto content = su::loadCourseContent(contentDir, error);
    if (!content || !su::courseFontsOpen(*content, error)) {
        su::errorLog("cannot start: " + error);
        return kNoContentExitCode;
    }
    if (drive) {
        su::HeadlessSession session(*content, data, seed);
        session.launch();
        return su::runDrive(session, std::cin, std::cout);
    }
    su::WindowOptions options{data, seed, fullscreen, exitAfterFirstFrame};
    return su::runWindowSession(*content, options);
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever the start-up path meets that it did not expect (a file system that fails in
    // a way no check foresaw) ends with a message and the content's exit code, not abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        su::errorLog(std::string("cannot start: ") + e.what());
        return kNoContentExitCode;
    }
}
