// The program itself in its scripted mode: started as a process, fed commands on standard
// input, its answers read from standard output.

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "app_process.h"
#include "course_fixture.h"
#include "drive.h"

namespace su::test {
namespace {

using json = nlohmann::ordered_json;

struct ProgramRun {
    std::vector<std::string> lines; // standard output, line by line
    int status = -1;                // exit status
};

// Runs the program with the given arguments, standard input read from `input`.
ProgramRun runProgram(const std::string& arguments, const std::string& input,
                      const std::filesystem::path& scratch)
{
    const auto script = scratch / "commands.txt";
    {
        std::ofstream out(script, std::ios::binary);
        out << input;
    }
    const std::string command = std::string("'") + SU_APP_BINARY + "' " + arguments + " < '" +
                                script.string() + "' 2>/dev/null";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            run.lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) {
        run.lines.push_back(line);
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A whole lesson with wrong answers, skips and the reading quiz: the random layouts and
// the shuffled pictures all show in the transcript.
const std::string kReplayScript = "state\n"
                                  "tap part2.part2Button\n" +
                                  waitCommand(kSplashOverMs) +
                                  "\n"
                                  "tapat 240 660\n" +
                                  waitCommand(kPhraseDelayMs) +
                                  "\n"
                                  "tap nextButton\n"
                                  "tap nextButton\n"
                                  "tap nextButton\n"
                                  "tap nextToButton\n" +
                                  waitCommand(kPhraseDelayMs) +
                                  "\n"
                                  "tap answer3Button\n"
                                  "tap answer1Button\n" +
                                  waitCommand(kAnswerWaitMs) +
                                  "\n"
                                  "state\n"
                                  "tap skipButton\n"
                                  "tap skipButton\n"
                                  "tap skipButton\n"
                                  "tap answer2Button\n"
                                  "state\n"
                                  "tap skipButton\n"
                                  "tap skipButton\n"
                                  "tap skipButton\n"
                                  "tap skipButton\n"
                                  "tap readButton1\n" +
                                  waitCommand(kReadingWaitMs) +
                                  "\n"
                                  "state\n"
                                  "bogus line\n"
                                  "key back\n"
                                  "state\n";

TEST(DriveProgram, TheSameSeedReplaysTheSameTranscript)
{
    TempDir first;
    TempDir second;
    const auto a = runProgram("--drive --seed 5 --data-dir '" + (first.path() / "d").string() + "'",
                              kReplayScript, first.path());
    const auto b =
        runProgram("--drive --seed 5 --data-dir '" + (second.path() / "d").string() + "'",
                   kReplayScript, second.path());
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    // One answer a command and nothing else on standard output.
    const auto commands =
        static_cast<std::size_t>(std::count(kReplayScript.begin(), kReplayScript.end(), '\n'));
    ASSERT_EQ(a.lines.size(), commands);
    for (const auto& line : a.lines) {
        EXPECT_TRUE(json::accept(line)) << line;
    }
    EXPECT_EQ(a.lines, b.lines);
    // The seed reaches the random source: another one draws other layouts.
    TempDir third;
    const auto c = runProgram("--drive --seed 6 --data-dir '" + (third.path() / "d").string() + "'",
                              kReplayScript, third.path());
    EXPECT_NE(a.lines, c.lines);
    const json last = json::parse(a.lines.back());
    EXPECT_EQ(last["frame"], kMainMenuFrame);
    EXPECT_EQ(json::parse(a.lines[3])["tapped"], "startButton");
    EXPECT_EQ(json::parse(a.lines[26])["ok"], false);
}

TEST(DriveProgram, QuitAnswersAndExitsWithStatusZero)
{
    TempDir scratch;
    const auto data = "--drive --data-dir '" + (scratch.path() / "d").string() + "'";
    const auto run = runProgram(data, "wait 5\nquit\nstate\n", scratch.path());
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2U);
    EXPECT_EQ(json::parse(run.lines[0])["time"], 5);
    EXPECT_EQ(json::parse(run.lines[1]), json::parse(R"({"ok":true})"));
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path() / "d"))
        << "the data directory is created when missing";

    // The end of the input ends the run as well; a line may end in CR LF, and a last line
    // that the end cuts off is answered as an error, not run.
    const auto eof = runProgram(data, "state\r\nwait 1", scratch.path());
    EXPECT_EQ(eof.status, 0);
    ASSERT_EQ(eof.lines.size(), 2U);
    EXPECT_EQ(json::parse(eof.lines[0])["ok"], true);
    EXPECT_EQ(json::parse(eof.lines[1])["ok"], false);
    EXPECT_NE(eof.lines[1].find("cut off"), std::string::npos) << eof.lines[1];
}

// A client may send many commands at once or wait for each answer before the next, even
// mid-line: the answers to every whole line it has sent come without more input.
TEST(DriveProgram, EachWholeLineSentIsAnsweredWithoutWaitingForMore)
{
    TempDir scratch;
    ProcessOptions options;
    options.args = {"--drive", "--seed", "1", "--data-dir", (scratch.path() / "d").string()};
    AppProcess child(options);
    const auto deadline = [] { return AppProcess::Clock::now() + std::chrono::seconds(10); };
    struct Step {
        std::string sent;
        std::size_t answers; // all the answers so far
    };
    const std::vector<Step> steps = {
        {waitCommand(kSplashOverMs + 100) + "\ntap startButton\nwait 16\nkey back\nsta", 4},
        {"te\nwait", 5},
        {" 16\n", 6},
        {"state\nstate\nstate\n", 9},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sent);
        child.send(step.sent);
        child.pump(deadline(), step.answers);
        ASSERT_EQ(child.outLineCount(), step.answers) << child.err();
    }
    child.send("quit\n");
    child.closeInput();
    EXPECT_EQ(child.wait(deadline()), 0);
    const auto lines = child.outLines();
    ASSERT_EQ(lines.size(), 10U);
    EXPECT_EQ(json::parse(lines[1])["tapped"], "startButton");
    EXPECT_EQ(json::parse(lines[4])["frame"], kMainMenuFrame);
    EXPECT_EQ(json::parse(lines[5])["time"], kSplashOverMs + 100 + 16 + 16);
    EXPECT_EQ(lines[6], lines[8]);
}

// Answers that cannot be written end the run with a message and a status of their own,
// not with a run that carries on unheard and reports success.
TEST(DriveProgram, AnswersThatCannotBeWrittenEndTheRunWithAMessage)
{
    TempDir scratch;
    {
        std::ofstream commands(scratch.path() / "commands.txt");
        for (int i = 0; i < 400; ++i) {
            commands << "state\nwait 10\n";
        }
        commands << "tap part3.part3Button\nquit\n";
    }
    const std::string app = std::string("'") + SU_APP_BINARY + "' --drive --data-dir '" +
                            (scratch.path() / "d").string() + "' < '" +
                            (scratch.path() / "commands.txt").string() + "' 2>'" +
                            (scratch.path() / "err").string() + "'";
    const struct {
        const char* what;
        std::string command;
    } cases[] = {
        {"a full device", app + " > /dev/full; exit $?"},
        {"a reader that went away", app + " | head -c 1 > /dev/null; exit ${PIPESTATUS[0]}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(scratch.path() / "d");
        const auto script = scratch.path() / "run.sh";
        std::ofstream(script) << c.command << "\n";
        const int status = std::system(("bash '" + script.string() + "'").c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
        EXPECT_EQ(WEXITSTATUS(status), kAnswersLostExitCode);
        const std::string err = fileBytes(scratch.path() / "err");
        EXPECT_NE(err.find("cannot write the answers"), std::string::npos) << err;
        // The commands after the failure did not run: no lesson was chosen.
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "d" / "zeqLearnApp.store.json"));
    }
}

TEST(DriveProgram, HelpListsTheDriveOptions)
{
    TempDir scratch;
    const auto run = runProgram("--help", "", scratch.path());
    EXPECT_EQ(run.status, 0);
    std::string text;
    for (const auto& line : run.lines) {
        text += line + "\n";
    }
    for (const char* option : {"--drive", "--data-dir", "--seed"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option << " in\n" << text;
    }
}

// A drive run maps SDL2 only once it takes its first picture: the hundreds of drive runs of a
// test run or a tool then start without SDL2 and the fifty libraries under it. Read from the
// running program's own map of its memory.
TEST(DriveProgram, SdlIsLoadedOnlyForTheFirstPicture)
{
    TempDir scratch;
    ProcessOptions options;
    options.args = {"--drive", "--seed", "1", "--data-dir", (scratch.path() / "d").string()};
    AppProcess child(options);
    const auto deadline = [] { return AppProcess::Clock::now() + std::chrono::seconds(10); };
    const auto sdlMapped = [&child] {
        std::ifstream maps("/proc/" + std::to_string(child.pid()) + "/maps");
        const std::string text((std::istreambuf_iterator<char>(maps)), {});
        EXPECT_FALSE(text.empty());
        return text.find("libSDL2-2.0.so") != std::string::npos;
    };
    child.send("state\ntap startButton\n" + waitCommand(kSplashOverMs + 100) + "\nstate\n");
    child.pump(deadline(), 4);
    ASSERT_EQ(child.outLineCount(), 4U) << child.err();
    EXPECT_FALSE(sdlMapped());
    const std::filesystem::path shot = scratch.path() / "shot.png";
    child.send("screenshot " + shot.string() + "\n");
    child.pump(deadline(), 5);
    ASSERT_EQ(child.outLineCount(), 5U) << child.err();
    EXPECT_EQ(json::parse(child.outLines()[4])["ok"], true) << child.outLines()[4];
    EXPECT_TRUE(sdlMapped());
    child.send("quit\n");
    child.closeInput();
    EXPECT_EQ(child.wait(deadline()), 0);
}

} // namespace
} // namespace su::test
