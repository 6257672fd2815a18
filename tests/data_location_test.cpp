// Where progress lives: the one-time move from the folder older versions used, the case
// where both folders hold progress, and a data folder that is the content folder.

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "app_process.h"
#include "data_location.h"
#include "test_files.h"

namespace su {
namespace {

namespace fs = std::filesystem;
using test::entriesOf;
using test::fileBytes;

// Writes a file, making its folder first.
void putFile(const fs::path& file, const std::string& bytes)
{
    // create_directories accepts a folder that already exists, so a test can put several files
    // into one folder by calling this repeatedly.
    fs::create_directories(file.parent_path());
    test::putFile(file, bytes);
}

// The three names the move must recognise as progress. The tests put them beside other files, such
// as course.json, to tell what moves from what stays.
constexpr const char* kScore = "dataqvt-001-l1.txt";
constexpr const char* kSetting = "dataqvt-001-setting-HideInfo2.txt";
constexpr const char* kStore = "zeqLearnApp.store.json";

// Sets a file's modification time back, so that which copy is newer rests on a gap of hours and
// not on the order of two writes that may fall within one clock tick.
void age(const fs::path& file, std::chrono::seconds by)
{
    // last_write_time takes a time point of the file system's own clock, so now() must come from
    // file_time_type::clock.
    fs::last_write_time(file, fs::file_time_type::clock::now() - by);
}

TEST(ProgressMigrationTest, OldProgressMovesOverWholeAndTheOldFolderGoes)
{
    test::TempDir dir;
    const auto oldDir = dir.path() / "spanish-unit1";
    const auto newDir = dir.path() / kAppId;
    putFile(oldDir / kScore, "3,1,0");
    putFile(oldDir / kSetting, "1");
    putFile(oldDir / kStore, R"({"lessonSelected":4})");

    // The result is optional text: empty when there was nothing to do, otherwise the message for
    // the user, which the checks below search for fixed phrases.
    const auto said = migrateProgress(oldDir, newDir);
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->find("moved progress"), std::string::npos) << *said;
    // Compared as the whole set of names, so a leftover temporary file or a note in the new folder
    // would fail here as well.
    EXPECT_EQ(entriesOf(newDir), (std::set<std::string>{kScore, kSetting, kStore}));
    EXPECT_EQ(fileBytes(newDir / kScore), "3,1,0");
    EXPECT_EQ(fileBytes(newDir / kStore), R"({"lessonSelected":4})");
    EXPECT_FALSE(fs::exists(oldDir));
    // The old folder is gone by now, so a second call finds no source and has nothing to report.
    EXPECT_FALSE(migrateProgress(oldDir, newDir).has_value()) << "moved twice";
}

TEST(ProgressMigrationTest, AnInstalledCourseInTheOldFolderStaysAndOnlyProgressMoves)
{
    // An install into ~/.local put the content where progress used to be kept.
    test::TempDir dir;
    const auto oldDir = dir.path() / "spanish-unit1";
    const auto newDir = dir.path() / kAppId;
    putFile(oldDir / "course.json", "{}");
    putFile(oldDir / "layout" / "menu.json", "{}");
    putFile(oldDir / kScore, "4,0,0");

    ASSERT_TRUE(migrateProgress(oldDir, newDir).has_value());
    EXPECT_EQ(entriesOf(newDir), (std::set<std::string>{kScore}));
    // The exact set shows three things at once: the score file has left, the content is untouched
    // with its subfolder, and no note is written when no progress stays behind.
    EXPECT_EQ(entriesOf(oldDir), (std::set<std::string>{"course.json", "layout"}));
}

TEST(ProgressMigrationTest, WhenBothHoldProgressTheNewerOfEachFileWinsAndTheOldFolderStays)
{
    test::TempDir dir;
    const auto oldDir = dir.path() / "spanish-unit1";
    const auto newDir = dir.path() / kAppId;
    // Each file is a case of its own: the score is newer in the old folder, the store is newer in
    // the new one, and the setting exists in the old folder alone. Choosing one folder as a whole
    // would lose one of them.
    putFile(oldDir / kScore, "old-newer");
    putFile(newDir / kScore, "new-older");
    // Ageing has to follow the write, because writing the file sets its time to now again.
    age(newDir / kScore, std::chrono::hours(2));
    putFile(oldDir / kStore, "old-older");
    age(oldDir / kStore, std::chrono::hours(2));
    putFile(newDir / kStore, "new-newer");
    putFile(oldDir / kSetting, "only-old");

    const auto said = migrateProgress(oldDir, newDir);
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->find("kept the newer copy"), std::string::npos) << *said;
    EXPECT_EQ(fileBytes(newDir / kScore), "old-newer");
    EXPECT_EQ(fileBytes(newDir / kStore), "new-newer");
    EXPECT_EQ(fileBytes(newDir / kSetting), "only-old");
    EXPECT_EQ(entriesOf(newDir), (std::set<std::string>{kScore, kSetting, kStore}));
    // Nothing is lost from the old folder either; a note marks it as read.
    EXPECT_EQ(fileBytes(oldDir / kScore), "old-newer");
    EXPECT_EQ(fileBytes(oldDir / kStore), "old-older");
    // With the old copies left in place, this note is what tells a later call that they have been
    // dealt with.
    EXPECT_TRUE(fs::exists(oldDir / kMovedNoteName));

    // Said once: a reset in the new folder is not undone by the old copies.
    fs::remove(newDir / kScore);
    // The old folder still holds a score and the new one has none, which without the note would
    // look like progress waiting to be moved.
    EXPECT_FALSE(migrateProgress(oldDir, newDir).has_value());
    EXPECT_FALSE(fs::exists(newDir / kScore));
}

TEST(ProgressMigrationTest, ALinkInEitherFolderIsNeverFollowedAndIsLeftAloneAndSaid)
{
    // Links planted where the move reads, writes, renames or notes, each pointing at a
    // file outside both folders, or at where one would be made.
    enum class Both { yes, no };
    // Each row names the folder and file name where the link is planted. Both::no leaves the new
    // folder without any regular progress file, so the link there is the sole entry before the
    // move.
    const struct {
        const char* what;
        Both both;
        std::string folder; // "old" or "new"
        std::string name;
    } cases[] = {
        {"the copy's temporary name in the new folder", Both::yes, "new",
         std::string(kScore) + ".moving"},
        {"a score file in the new folder", Both::yes, "new", kScore},
        {"a score file in the new folder, only the old holding progress", Both::no, "new", kScore},
        {"a score file in the old folder", Both::yes, "old", kScore},
        {"the note in the old folder, dangling", Both::yes, "old", kMovedNoteName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto oldDir = dir.path() / "spanish-unit1";
        const auto newDir = dir.path() / kAppId;
        const auto outside = dir.path() / "outside";
        fs::create_directories(outside);
        putFile(outside / "victim", "untouched");
        putFile(oldDir / kSetting, "1");
        putFile(oldDir / kStore, "old-store");
        // When the link is to stand at the old score's own path, no file may be written there
        // first: create_symlink fails if the path exists.
        if (c.name != kScore || c.folder != "old") {
            putFile(oldDir / kScore, "old-newer");
        }
        // The new store is aged by two hours, so the old folder's store is the newer one and the
        // move has a reason to replace a file.
        if (c.both == Both::yes) {
            putFile(newDir / kStore, "new-store");
            age(newDir / kStore, std::chrono::hours(2));
        }
        // For Both::no nothing has created the new folder yet, and the link needs a parent. In the
        // other rows this changes nothing.
        fs::create_directories(newDir);
        const auto link = (c.folder == "old" ? oldDir : newDir) / c.name;
        // The note's target does not exist, so a write through that link would show up as a new
        // file in the outside folder. Through the other links it would show up as changed bytes in
        // the victim file.
        const auto target = c.name == kMovedNoteName ? outside / "note" : outside / "victim";
        fs::create_symlink(target, link);

        const auto said = migrateProgress(oldDir, newDir);
        ASSERT_TRUE(said.has_value());
        EXPECT_NE(said->find(link.string()), std::string::npos) << *said;
        EXPECT_EQ(entriesOf(outside), (std::set<std::string>{"victim"})) << *said;
        EXPECT_EQ(fileBytes(outside / "victim"), "untouched");
        // is_symlink looks at the link itself. A rename onto this path would put a regular file in
        // its place and fail here, even with the victim file unharmed.
        EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced";
        EXPECT_EQ(fs::read_symlink(link), target);
        // What could move did, as regular files.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(newDir / kSetting)));
        // Where the score's own path is a link, on either side, the score cannot move. In the
        // other two rows it must still arrive, even with its temporary name or the note's name
        // taken.
        if (c.name != kScore) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(newDir / kScore)));
            EXPECT_EQ(fileBytes(newDir / kScore), "old-newer");
        }
    }
}

TEST(ProgressMigrationTest, NothingToMoveSaysNothing)
{
    test::TempDir dir;
    // A source folder that does not exist is the ordinary first start, not an error to report.
    EXPECT_FALSE(migrateProgress(dir.path() / "none", dir.path() / "new").has_value());
    putFile(dir.path() / "same" / kScore, "1,0,0");
    // With both paths equal, a move that copied and then cleared the source would delete the
    // progress itself, so the file's bytes are checked afterwards.
    EXPECT_FALSE(migrateProgress(dir.path() / "same", dir.path() / "same").has_value());
    EXPECT_EQ(fileBytes(dir.path() / "same" / kScore), "1,0,0");
}

TEST(ProgressLocationTest, TheProgramMovesOldProgressOnceIntoTheFolderNamedAfterTheApp)
{
    test::TempDir home;
    const auto data = home.path() / "data";
    putFile(data / "spanish-unit1" / kScore, "2,2,0");
    test::ProcessOptions options;
    options.args = {"--drive", "--seed", "1"};
    // Both variables point into the temporary folder, so the run stays away from the real progress
    // of whoever runs the tests.
    options.setEnv = {{"XDG_DATA_HOME", data.string()}, {"HOME", home.path().string()}};

    const auto first = test::runApp(options, "quit\n");
    EXPECT_EQ(first.exitCode(), 0) << first.err;
    // The message belongs on standard error, since standard output carries the answers to the
    // commands.
    EXPECT_NE(first.err.find("moved progress"), std::string::npos) << first.err;
    EXPECT_EQ(fileBytes(data / kAppId / kScore), "2,2,0");

    const auto second = test::runApp(options, "quit\n");
    EXPECT_EQ(second.exitCode(), 0);
    // Standard error must be wholly empty, so neither the move nor a reminder of it is repeated.
    EXPECT_EQ(second.err, "");
}

TEST(ProgressLocationTest, TheContentFolderIsNoDataFolder)
{
    test::ProcessOptions options;
    options.args = {"--drive", "--data-dir", SU_SOURCE_CONTENT_DIR};
    const auto run = test::runApp(options, "quit\n");
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_NE(run.err.find("spanish-unit1: --data-dir: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("content folder"), std::string::npos) << run.err;
}

TEST(CommandLineTest, BadSeedsDatesAndAnEmptyDataFolderAreRefusedNamingWhatIsAllowed)
{
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    // The seed limit is 2^64 - 1, and the second row is exactly one more. 2027-02-30 has the right
    // form but is no real day, and 1969-12-31 is a real day just before 1970.
    const Case cases[] = {
        {{"--seed", "-1"}, "0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"}, "0 to 18446744073709551615"},
        {{"--seed", "99999999999999999999999"}, "0 to 18446744073709551615"},
        {{"--seed", "1.5"}, "0 to 18446744073709551615"},
        {{"--seed", "1e3"}, "0 to 18446744073709551615"},
        {{"--seed", " 7"}, "0 to 18446744073709551615"},
        {{"--today", "2027-02-30"}, "YYYY-MM-DD"},
        {{"--today", "2027-1-4"}, "YYYY-MM-DD"},
        {{"--today", "1969-12-31"}, "YYYY-MM-DD"},
        {{"--today", "tomorrow"}, "YYYY-MM-DD"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--data-dir", "--verbose"}, "looks like an option"},
        {{"--data-dir", "-v"}, "looks like an option"},
        {{"--data-dir", std::string(SU_SOURCE_CONTENT_DIR) + "/layout"}, "content folder"},
        {{"--data-dir", std::string(SU_SOURCE_CONTENT_DIR) + "/pictures/new/d"}, "content folder"},
        // The program in its build tree knows the source tree its content comes from.
        {{"--data-dir", std::string(SU_SOURCE_CONTENT_DIR) + "/../tests/new-progress"},
         "inside the source tree"},
        {{"--data-dir", std::string(SU_SOURCE_CONTENT_DIR) + "/.."}, "inside the source tree"},
        {{"--no-such-option"}, "--no-such-option"},
    };
    test::TempDir data;
    for (const auto& c : cases) {
        test::ProcessOptions options;
        options.args = {"--drive"};
        // These rows test another option, so they get a usable data folder and the refusal can
        // come from the value alone. The --data-dir rows bring their own.
        if (c.args[0] == "--seed" || c.args[0] == "--today") {
            options.args.insert(options.args.end(), {"--data-dir", data.path().string()});
        }
        options.args.insert(options.args.end(), c.args.begin(), c.args.end());
        const auto run = test::runApp(options, "quit\n");
        EXPECT_EQ(run.exitCode(), 1) << c.args.back();
        // rfind with position 0 can match at the very start and nowhere else, so this asks whether
        // the message begins with the program's name.
        EXPECT_EQ(run.err.rfind("spanish-unit1: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // The refusal comes before any command is read: even the quit on standard input gets no
        // answer.
        EXPECT_TRUE(run.lines.empty()) << c.args.back();
    }
    // A refused data folder must not have been created on the way to refusing it.
    EXPECT_FALSE(fs::exists(std::string(SU_SOURCE_CONTENT_DIR) + "/pictures/new"));
    EXPECT_FALSE(fs::exists(std::string(SU_SOURCE_CONTENT_DIR) + "/../tests/new-progress"));
    // The build tree stands inside the sources, but it is the program's own: a data folder
    // there is taken.
    const fs::path inBuildTree = fs::path(SU_APP_BINARY).parent_path() / "data-in-build-tree";
    // Clears what an earlier, interrupted run may have left, so the program starts with the folder
    // missing.
    fs::remove_all(inBuildTree);
    test::ProcessOptions built;
    built.args = {"--drive", "--data-dir", inBuildTree.string()};
    const auto builtRun = test::runApp(built, "quit\n");
    EXPECT_EQ(builtRun.exitCode(), 0) << builtRun.err;
    fs::remove_all(inBuildTree);
    // With neither XDG_DATA_HOME nor HOME there is no telling where progress goes: the
    // program says so instead of keeping it in whatever folder it was started in.
    test::ProcessOptions homeless;
    homeless.args = {"--drive"};
    homeless.unsetEnv = {"HOME", "XDG_DATA_HOME"};
    const auto run = test::runApp(homeless, "quit\n");
    EXPECT_EQ(run.exitCode(), 1) << run.err;
    EXPECT_NE(run.err.find("neither XDG_DATA_HOME nor HOME"), std::string::npos) << run.err;
    EXPECT_TRUE(run.lines.empty());
    test::ProcessOptions largest;
    largest.args = {"--drive", "--data-dir", data.path().string(), "--seed",
                    "18446744073709551615"};
    // The greatest seed is accepted, which fixes the limit from the inside as the refused rows fix
    // it from the outside.
    EXPECT_EQ(test::runApp(largest, "quit\n").exitCode(), 0);
}

} // namespace
} // namespace su
