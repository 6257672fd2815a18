// spanish-unit1: the course in a window, or in the scripted drive mode.

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include <CLI/CLI.hpp>

#include "backends/sdl/sdl_text.h"
#include "backends/sdl/vector_art.h"
#include "content/course_content.h"
#include "data_location.h"
#include "drive.h"
#include "headless_session.h"
#include "platform/calendar.h"
#include "runtime/log.h"
#include "shell/screen_table.h"
#include "storage/instance_lock.h"
#include "system_fonts.h"
#include "window_session.h"

namespace {

// The exit codes the help text, the manual page and the README promise.
constexpr int kBadCommandLineExitCode = 1;
constexpr int kNoContentExitCode = 2;

// Every line within 80 columns: the options' column is 26 wide.
constexpr const char* kHelpFooter = R"(Exit status:
  0  the app was left (Exit, Back on the main menu, the window closed,
     Ctrl+Q, or quit in --drive)
  1  the command line is not understood
  2  the course content is missing or broken (see SPANISH_UNIT1_CONTENT)
  3  no display to open the window on (try --drive)
  4  another copy, a window or --drive, is already open on the data folder
  5  the connection to the display was lost while the window was open
  6  --drive could not write its answers (a full disk, a closed pipe)

Environment:
  SPANISH_UNIT1_CONTENT  the content folder, instead of the installed one
  SPANISH_UNIT1_SCRIPT   a file of drive commands that the window plays
  XDG_DATA_HOME          where progress is kept without --data-dir
                         (default ~/.local/share)
  HOME                   the home folder, when XDG_DATA_HOME is not set
  XDG_CACHE_HOME         where the window keeps the pictures it has drawn,
                         at most 64 MiB (default ~/.cache; with --data-dir
                         DIR, in DIR/cache/pictures)
  XDG_DATA_DIRS, FONTCONFIG_FILE
                         where fontconfig looks for the system's DejaVu
                         fonts, when the content folder has none
  SDL_VIDEODRIVER, SDL_AUDIODRIVER
                         SDL's choice of display and sound drivers

Keys: Escape closes the box on top or goes back, F10 opens the menu, Tab,
the arrows and Enter work the focus ring, F11 toggles full screen, Ctrl+Q
quits. See spanish-unit1(1).

Report bugs at https://github.com/spanishunit1/spanish-unit1/issues)";

// A seed is a whole number from 0 to 2^64 - 1, written in decimal digits only: "-1",
// "1.5", "1e3" and anything past the range are refused rather than bent into it.
std::string checkSeed(const std::string& text)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return "--seed: \"" + text + "\" is not a whole number from 0 to 18446744073709551615";
    }
    return {};
}

// --check-content: every fault of the folder, one a line on standard error, and whether
// the app would start with it.
int checkContent(const std::string& dir)
{
    if (dir.empty()) {
        su::errorLog("--check-content: the folder name is empty");
        return kBadCommandLineExitCode;
    }
    // Beyond what the start looks at: every picture is drawn once, as the window would.
    const auto alsoCheck = [](const su::CourseContent& content) {
        auto problems = su::screenListProblems(content);
        for (const auto& file : content.pictureFiles) {
            if (!su::svgFileDraws(file)) {
                problems.push_back(file + ": cannot be drawn (not a whole SVG picture)");
            }
        }
        return problems;
    };
    su::SystemFonts systemFonts;
    const auto problems = su::checkCourseContent(dir, systemFonts.finder(), alsoCheck);
    for (const auto& p : problems) {
        su::errorLog(p);
    }
    if (!problems.empty()) {
        su::errorLog(dir + ": " + std::to_string(problems.size()) +
                     (problems.size() == 1 ? " fault" : " faults") + " in the course content");
        return kNoContentExitCode;
    }
    std::cout << dir << ": the course content is sound\n";
    return 0;
}

// What the command line asks for, as given.
struct CommandLine {
    bool drive = false;
    bool fullscreen = false;
    bool verbose = false;
    bool exitAfterFirstFrame = false;
    std::optional<std::string> dataDir;
    std::optional<std::string> seed;
    std::optional<std::string> today;
    std::optional<std::string> checkDir;
};

// Reads the command line into `line`; gives the exit code when the run ends here (the
// help, the version, a line that is not understood).
std::optional<int> parseCommandLine(int argc, char** argv, CommandLine& line)
{
    CLI::App cli{"Spanish Unit 1: greetings and basic statements in spoken Spanish.",
                 "spanish-unit1"};
    cli.get_formatter()->column_width(26);
    cli.set_help_flag("-h,--help", "Print this help and exit");
    cli.set_version_flag("--version", std::string("spanish-unit1 ") + SU_VERSION,
                         "Print the version and exit");
    std::string dataDir;
    std::string seedText;
    std::string todayText;
    std::string checkDir;
    cli.add_flag("--drive", line.drive,
                 "Run headless on a virtual clock, reading\n"
                 "commands from standard input");
    auto* dataDirOption = cli.add_option("--data-dir", dataDir,
                                         "Keep progress in DIR (default:\n"
                                         "$XDG_DATA_HOME/io.github.spanishunit1.\n"
                                         "SpanishUnit1)")
                              ->type_name("DIR");
    auto* seedOption = cli.add_option("--seed", seedText,
                                      "Seed the random source with N\n"
                                      "(0 to 18446744073709551615), to replay a run")
                           ->type_name("N");
    auto* todayOption = cli.add_option("--today", todayText,
                                       "Take DATE (YYYY-MM-DD) as today's date for\n"
                                       "the review schedule (default: the local date)")
                            ->type_name("DATE");
    cli.add_flag("--fullscreen", line.fullscreen, "Start in full screen (F11 toggles)");
    cli.add_flag("--verbose", line.verbose,
                 "Write the debug trace on standard error:\n"
                 "drawn numbers, counts, file paths, contents");
    cli.add_flag("--exit-after-first-frame", line.exitAfterFirstFrame,
                 "Show the first frame, print the start-up\n"
                 "time on standard error and exit");
    auto* checkOption = cli.add_option("--check-content", checkDir,
                                       "Check the content folder DIR, report\n"
                                       "every fault found and exit")
                            ->type_name("DIR");
    cli.footer(kHelpFooter);
    cli.failure_message([](const CLI::App* app, const CLI::Error& e) {
        return "spanish-unit1: " + std::string(e.what()) + "\nRun " + app->get_name() +
               " --help for the options.\n";
    });
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 tells its errors apart by code; the app promises one code for all of them.
        return cli.exit(e) == 0 ? 0 : kBadCommandLineExitCode;
    }
    const auto given = [](const CLI::Option* option, std::string& value) {
        return option->count() != 0 ? std::optional<std::string>(std::move(value)) : std::nullopt;
    };
    line.dataDir = given(dataDirOption, dataDir);
    line.seed = given(seedOption, seedText);
    line.today = given(todayOption, todayText);
    line.checkDir = given(checkOption, checkDir);
    return std::nullopt;
}

// What the run takes from the command line once each option is checked.
struct RunSettings {
    std::uint64_t seed = 0;
    std::optional<su::Day> today;
};

// Checks the options that take a value; the message of the first that is wrong, or none.
std::string checkOptionValues(const CommandLine& line, RunSettings& settings)
{
    if (line.dataDir && line.dataDir->empty()) {
        // An unset variable in a script must not send its runs into the learner's progress.
        return "--data-dir: the folder name is empty";
    }
    if (line.dataDir && line.dataDir->front() == '-') {
        // "--data-dir --drive" forgot the folder: the next option is no folder name.
        return "--data-dir: \"" + *line.dataDir +
               "\" looks like an option, not a folder (for a "
               "folder of that name, write ./" +
               *line.dataDir + ")";
    }
    if (line.seed) {
        if (auto problem = checkSeed(*line.seed); !problem.empty()) {
            return problem;
        }
        std::from_chars(line.seed->data(), line.seed->data() + line.seed->size(), settings.seed);
    } else {
        std::random_device device;
        settings.seed = (static_cast<std::uint64_t>(device()) << 32) | device();
    }
    if (line.today) {
        settings.today = su::parseDate(*line.today);
        if (!settings.today) {
            return "--today: \"" + *line.today +
                   "\" is not a date written YYYY-MM-DD, from 1970-01-01 on";
        }
    }
    return {};
}

// The folder progress is kept in: the one given, or the default one, into which progress
// from the old default folder is moved first (`startNotice` then says so). Empty, with the
// message logged, when there is none to use.
std::filesystem::path chooseDataDir(const CommandLine& line,
                                    const std::filesystem::path& contentDir,
                                    std::string& startNotice)
{
    if (line.dataDir) {
        std::filesystem::path data = *line.dataDir;
        if (su::insideFolder(data, contentDir)) {
            su::errorLog("--data-dir: " + *line.dataDir +
                         " is the course's content folder or inside it; progress is kept apart "
                         "from it");
            return {};
        }
        // Progress among the sources would be taken for one of them (and committed with
        // them); the build tree, though it stands inside the sources, is the program's own.
        if (const auto source = su::sourceTreeOf(contentDir);
            source && su::insideFolder(data, *source) &&
            !su::insideFolder(data, su::programDir())) {
            su::errorLog("--data-dir: " + *line.dataDir + " is inside the source tree " +
                         source->string() +
                         " that the course's content comes from; progress is kept apart from it "
                         "(a folder in the build tree or outside the sources will do)");
            return {};
        }
        return data;
    }
    std::filesystem::path data = su::defaultDataDir();
    if (data.empty()) {
        su::errorLog("cannot tell where to keep progress: neither XDG_DATA_HOME nor HOME is "
                     "set; set HOME, or give --data-dir");
        return {};
    }
    if (const auto moved = su::migrateProgress(su::oldDefaultDataDir(), data)) {
        su::errorLog(*moved);
        // A learner who starts from the launcher sees no terminal: the window says it too.
        startNotice = su::progressMoveNotice(*moved, su::oldDefaultDataDir(), data);
    }
    return data;
}

// The course read from `contentDir`, with its fonts open and, for the window, the font
// engine that sets its texts (the drive mode loads it only for a screenshot). None, with
// the reason logged, when it cannot be read.
// The window reads the course before SDL opens the display, not beside it on a thread of
// its own: side by side (on an X server, with or without a session bus), SDL took longer
// to open the display than the whole read takes, and the first frame came later. Nor did
// a thread that loads a library beside the parse help, in the window or the drive mode.
std::optional<su::CourseContent> readCourse(const std::filesystem::path& contentDir, bool drive)
{
    std::string error;
    su::SystemFonts systemFonts;
    auto content = su::loadCourseContent(contentDir, error, systemFonts.finder());
    if (content &&
        (!su::courseFontsOpen(*content, error) || (!drive && !su::fontEngineLoads(error)))) {
        content.reset();
    }
    if (!content) {
        su::errorLog("cannot start: " + error);
    }
    return content;
}

// The drive mode: commands from standard input, answers on standard output.
int runDriveMode(const su::CourseContent& content, const std::filesystem::path& data,
                 const RunSettings& settings)
{
    // A script shares the folder's lock with the window: two copies on one folder would
    // undo each other's choices, whichever kind they are.
    const su::DataDirLock lock(data);
    if (lock.refused()) {
        su::errorLog(lock.refusal());
        return su::kAlreadyOpenExitCode;
    }
    // A reader that goes away is told apart from a finished run by the failed write,
    // not by a signal that ends the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    su::HeadlessSession session(content, data, settings.seed);
    if (settings.today) {
        session.calendar.setFirstDay(*settings.today);
    }
    session.launch();
    // The answers go out through the streams' own buffers rather than C's: a state
    // answer, tens of kilobytes, then leaves in one write instead of three.
    std::ios::sync_with_stdio(false);
    return su::runDrive(session, std::cin, std::cout);
}

int run(int argc, char** argv)
{
    CommandLine line;
    if (const auto exitCode = parseCommandLine(argc, argv, line)) {
        return *exitCode;
    }
    if (line.checkDir) {
        return checkContent(*line.checkDir);
    }
    RunSettings settings;
    if (const auto problem = checkOptionValues(line, settings); !problem.empty()) {
        su::errorLog(problem);
        return kBadCommandLineExitCode;
    }
    su::setVerboseLog(line.verbose);

    std::vector<std::filesystem::path> tried;
    const auto contentDir = su::findContentDir(tried);
    if (!contentDir) {
        std::string places;
        for (const auto& p : tried) {
            places += "\n  " + p.string();
        }
        su::errorLog("cannot start: no course content found; looked in:" + places +
                     "\nSet SPANISH_UNIT1_CONTENT to the content folder.");
        return kNoContentExitCode;
    }
    std::string startNotice;
    const std::filesystem::path data = chooseDataDir(line, *contentDir, startNotice);
    if (data.empty()) {
        return kBadCommandLineExitCode;
    }

    su::debugLog("content: " + contentDir->string());
    su::debugLog("data: " + data.string());
    su::debugLog("seed: " + std::to_string(settings.seed));
    const auto content = readCourse(*contentDir, line.drive);
    if (!content) {
        return kNoContentExitCode;
    }
    su::debugLog("fonts: " + content->fontRegular + ", " + content->fontBold);
    if (line.drive) {
        return runDriveMode(*content, data, settings);
    }
    su::WindowOptions options;
    options.dataDir = data;
    options.pictureCacheDir = su::pictureCacheDir(data, line.dataDir.has_value());
    options.seed = settings.seed;
    options.fullscreen = line.fullscreen;
    options.exitAfterFirstFrame = line.exitAfterFirstFrame;
    options.startNotice = startNotice;
    options.today = settings.today;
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
