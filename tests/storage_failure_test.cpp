// The app on storage that fails for real: a full filesystem, a directory the learner may
// not write, a read-only filesystem, a plain file where the directory should be. The real
// program runs a whole lesson in drive mode on each and must finish it, show its results
// on the menu for the rest of the run, and say what is wrong once per kind of failure.
//
// Where this machine cannot make a condition (no mount rights, no unprivileged user) the
// case makes the nearest one it can or skips, saying why.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "test_files.h"
#include <nlohmann/json.hpp>
#include <sys/mount.h>
#include <unistd.h>

#include "app_process.h"
#include "content/catalogue.h"
#include "course/frames.h"
#include "course_fixture.h"
#include "headless_session.h"
#include "storage/directory_storage.h"
#include "storage/progress_files.h"

namespace su::test {
namespace {

using test::entriesOf;
using test::fileBytes;
using test::putFile;

namespace fs = std::filesystem;
using json = nlohmann::json;

const std::string kLesson2Score = "3|2|1";

// One lesson: overlays closed with their hide boxes ticked, the picture quiz answered
// right in both passes, the reading quiz skipped; then the menu, and lesson 1 again.
std::vector<std::string> lessonScript()
{
    std::vector<std::string> s = {"tap startButton",
                                  "tap infoMessage1.hideMsgCheckbox",
                                  "tap infoMessage1.msgBackLayer",
                                  "tap nextButton",
                                  "tap nextButton",
                                  "tap nextButton",
                                  "tap nextToButton",
                                  "tap infoMessage2.hideMsgCheckbox",
                                  "tap infoMessage2.msgBackLayer"};
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            s.insert(s.end(), {"tap infoMessage3.msgBackLayer"});
        }
        for (int q = 0; q < 4; ++q) {
            s.insert(s.end(), {"tap answer1Button", waitCommand(kAnswerWaitMs)});
        }
    }
    s.insert(s.end(),
             {"tap infoMessage4.msgBackLayer", "tap skipButton", "tap skipButton", "tap skipButton",
              "tap skipButton", "state", "tap homeButton", "state", "tap startButton", "state"});
    return s;
}

const json* findNode(const json& nodes, const std::string& path)
{
    const auto dot = path.find('.');
    for (const auto& node : nodes) {
        if (node["name"].is_string() && node["name"] == path.substr(0, dot)) {
            return dot == std::string::npos ? &node
                                            : findNode(node["children"], path.substr(dot + 1));
        }
    }
    return nullptr;
}

std::string textAt(const json& state, const std::string& path)
{
    const json* node = findNode(state["stage"], path);
    return node != nullptr && (*node)["text"].is_string() ? (*node)["text"].get<std::string>()
                                                          : "<no text at " + path + ">";
}

bool shownAt(const json& state, const std::string& path)
{
    const json* node = findNode(state["stage"], path);
    return node != nullptr && (*node)["visible"].get<bool>();
}

// Runs the lesson on `dataDir` and checks everything a learner would notice.
void expectLessonSurvives(const fs::path& dataDir, const ProcessOptions& options,
                          const std::string& reason, bool lesson2Stored)
{
    const auto script = lessonScript();
    const ProcessResult run = runDrive(dataDir.string(), script, options);
    ASSERT_EQ(run.exitCode(), 0) << run.err;
    ASSERT_EQ(run.lines.size(), script.size() + 1) << run.err;
    std::vector<json> states;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const json answer = json::parse(run.lines[i]);
        EXPECT_EQ(answer["ok"], true) << script[i] << ": " << run.lines[i];
        if (script[i] == "state") {
            states.push_back(answer);
        }
    }
    ASSERT_EQ(states.size(), 3U);

    const json& results = states[0];
    EXPECT_EQ(results["frame"], resultsFrame(1));
    EXPECT_EQ(textAt(results, "correctCounterText"), "8");
    EXPECT_EQ(textAt(results, "skipCounterText"), "4");
    EXPECT_EQ(results["store"]["E1Right"], 8);

    // Back on the menu the run's score shows, although it never reached the disk.
    const json& menu = states[1];
    EXPECT_EQ(menu["frame"], 2);
    EXPECT_EQ(textAt(menu, "part1.rightResumeStat"), "8");
    EXPECT_EQ(textAt(menu, "part1.wrongResumeStat"), "0");
    EXPECT_EQ(textAt(menu, "part1.skipResumeStat"), "4");
    EXPECT_TRUE(shownAt(menu, "part1.starLvl2"));
    // It is reported as unsaved beside the files, never as one of them.
    EXPECT_EQ(menu["unsaved"]["dataqvt-001-l1.txt"], "8|0|4");
    EXPECT_FALSE(menu["files"].contains("dataqvt-001-l1.txt")) << menu["files"];
    if (lesson2Stored) {
        EXPECT_EQ(textAt(menu, "part2.rightResumeStat"), "3");
        EXPECT_TRUE(shownAt(menu, "part2.starLvl2"));
    }
    // The hidden overlay stays hidden for the run.
    const json& again = states[2];
    EXPECT_EQ(again["frame"], baseFrame(1));
    EXPECT_FALSE(shownAt(again, "infoMessage1"));
    EXPECT_EQ(again["unsaved"]["dataqvt-001-setting-HideInfo1.txt"], "1");
    EXPECT_FALSE(again["files"].contains("dataqvt-001-setting-HideInfo1.txt"));

    // Some thirty writes failed; the learner reads one line per kind of failure.
    const auto lines = nonEmptyLines(run.err);
    EXPECT_GE(lines.size(), 1U) << "the failure went unmentioned";
    EXPECT_LE(lines.size(), 3U) << run.err;
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << run.err;
    for (const auto& line : lines) {
        EXPECT_EQ(line.rfind("spanish-unit1: ", 0), 0U) << line;
        EXPECT_NE(line.find(reason), std::string::npos) << line;
        EXPECT_NE(line.find(dataDir.string()), std::string::npos) << line;
    }
}

class StorageFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "su-broken-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        dataDir_ = root_ / "progress";
    }
    void TearDown() override
    {
        if (mounted_) {
            ::umount2(root_.c_str(), MNT_DETACH);
        }
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A small tmpfs over the test's directory; false when this machine does not allow it.
    bool mountSmallFilesystem(std::string& why)
    {
        if (::mount("tmpfs", root_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") !=
            0) {
            why = std::strerror(errno);
            return false;
        }
        mounted_ = true;
        return true;
    }

    void storeLesson2Score()
    {
        fs::create_directories(dataDir_);
        putFile(dataDir_ / ProgressFiles::scoreFileName("l2"), kLesson2Score);
    }

    fs::path root_;
    fs::path dataDir_;
    bool mounted_ = false;
};

TEST_F(StorageFailure, FullFilesystem)
{
    std::string why;
    ProcessOptions options;
    std::string reason = "No space left on device";
    if (mountSmallFilesystem(why)) {
        storeLesson2Score();
        // Fill what is left, so that no write of the app finds a free block.
        std::ofstream filler(root_ / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            filler.flush();
        }
    } else {
        // The nearest thing without a mount: every write is refused past zero bytes.
        std::cout << "[ storage ] cannot mount a small filesystem here (" << why
                  << "); a file size limit stands in for the full disk\n";
        storeLesson2Score();
        options.fileSizeLimit = 0;
        reason = "File too large";
    }
    expectLessonSurvives(dataDir_, options, reason, true);
}

TEST_F(StorageFailure, DirectoryTheLearnerMayNotWrite)
{
    storeLesson2Score();
    ProcessOptions options;
    if (const std::string why = runAsOrdinaryUser(options); !why.empty()) {
        GTEST_SKIP() << why;
    }
    fs::permissions(dataDir_, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    expectLessonSurvives(dataDir_, options, "Permission denied", true);
    fs::permissions(dataDir_, fs::perms::owner_all);
    EXPECT_EQ(fileBytes(dataDir_ / ProgressFiles::scoreFileName("l2")), kLesson2Score);
}

TEST_F(StorageFailure, AStoreTheLearnerMayNotReadIsNeverWrittenOver)
{
    ProcessOptions options;
    if (const std::string why = runAsOrdinaryUser(options); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // The folder is the learner's to write; only the store file cannot be read.
    const fs::path store = dataDir_ / (std::string(kStoreName) + ".store.json");
    const std::string kept = "{\n  \"lessonSelected\": 4\n}\n";
    fs::create_directories(dataDir_);
    std::ofstream(store) << kept;
    ASSERT_EQ(::chown(dataDir_.c_str(), *options.uid, *options.gid), 0);
    ASSERT_EQ(::chown(store.c_str(), *options.uid, *options.gid), 0);
    fs::permissions(store, fs::perms::none);
    const ProcessResult run =
        runDrive(dataDir_.string(), {"tap part2.part2Button", "state"}, options);
    ASSERT_EQ(run.lines.size(), 3U) << run.err;
    EXPECT_EQ(json::parse(run.lines[1])["store"]["lessonSelected"], 2) << "the choice holds";
    EXPECT_NE(run.err.find("cannot read"), std::string::npos) << run.err;
    fs::permissions(store, fs::perms::owner_read);
    EXPECT_EQ(fileBytes(store), kept) << "the unreadable store was written over";
}

TEST_F(StorageFailure, ReadOnlyFilesystem)
{
    std::string why;
    if (!mountSmallFilesystem(why)) {
        GTEST_SKIP() << "cannot mount a filesystem to make read-only here (" << why << ")";
    }
    storeLesson2Score();
    ASSERT_EQ(::mount(nullptr, root_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    expectLessonSurvives(dataDir_, {}, "Read-only file system", true);
}

TEST_F(StorageFailure, PlainFileWhereTheDirectoryShouldBe)
{
    putFile(dataDir_, "not a directory");
    expectLessonSurvives(dataDir_, {}, "Not a directory", false);
    EXPECT_EQ(fileBytes(dataDir_), "not a directory");
}

// A data folder that goes away during a run and comes back: every choice kept in memory
// meanwhile, of either kind of file, reaches the disk with the first save that can be
// written, and the run says so.
TEST(StorageRecovery, WhatCouldNotBeSavedIsSavedOnceTheFolderIsBack)
{
    const std::string setting = ProgressFiles::settingFileName("HideInfo2");
    const std::string store = std::string(kStoreName) + ".store.json";
    for (const bool storeFirst : {false, true}) {
        SCOPED_TRACE(storeFirst ? "the store saved first" : "a setting saved first");
        TempDir dir;
        const fs::path data = dir.path() / "data";
        HeadlessSession session(courseContent(), data, 1);
        session.launch();
        // The folder is gone, and a plain file stands in its way: nothing can be saved.
        fs::remove_all(data);
        putFile(data, "in the way");
        session.storage().writeAsync(setting, "1", {});
        session.store().set("lessonSelected", 3.0);
        EXPECT_FALSE(session.store().flush());
        EXPECT_FALSE(session.storage().read(setting) != std::optional<std::string>("1"));
        // Back: the first save that reaches the folder takes the rest with it.
        fs::remove(data);
        if (storeFirst) {
            session.store().set("lessonSelected", 4.0);
            EXPECT_TRUE(session.store().flush());
        } else {
            session.storage().writeAsync(ProgressFiles::settingFileName("HideInfo3"), "1", {});
        }
        session.scheduler.runPosted();
        EXPECT_EQ(fileBytes(data / setting), "1");
        EXPECT_NE(fileBytes(data / store).find(storeFirst ? "4" : "3"), std::string::npos)
            << fileBytes(data / store);
        EXPECT_TRUE(dynamic_cast<DirectoryStorage&>(session.storage()).unsaved().empty());
        EXPECT_FALSE(dynamic_cast<DirectoryStorage&>(session.storage()).saveProblem());
    }
}

} // namespace
} // namespace su::test
