/*
 * Checks directory-backed progress storage, and the score and setting files laid over it, mostly
 * against a real scratch directory. A write reaches the disk inside the call, but its outcome is
 * posted to a Scheduler, so a test has to run the posted work before it can look at that outcome.
 * The failure cases put the file system in the way: a plain file or a folder holding the wanted
 * name, or a size limit on the process. They then look at the directory listing, the old bytes and
 * the captured stderr. Reset order is checked with an in-memory storage that logs the removals
 * asked of it.
 */
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "runtime/scheduler.h"
#include "storage/atomic_file.h"
#include "storage/directory_storage.h"
#include "storage/progress_files.h"
#include "test_files.h"

namespace su {
namespace {

using test::entriesOf;
using test::fileBytes;
using test::putFile;

namespace fs = std::filesystem;

// Leaves dir_ uncreated, so a test can put something else at that path before it constructs a
// storage there.
class StorageTest : public ::testing::Test {
protected:
    // Writes through the storage and delivers the closed notification.
    std::optional<bool> write(DirectoryStorage& storage, const std::string& name,
                              const std::string& content)
    {
        // Empty means the callback never ran, which is different from a reported false. The
        // callback refers to this local, so it has to be delivered by runPosted before the
        // function returns.
        std::optional<bool> outcome;
        storage.writeAsync(name, content, [&outcome](bool ok) { outcome = ok; });
        scheduler_.runPosted();
        return outcome;
    }

    // Declaration order matters here: root_ is initialised from scratch_ and dir_ from root_.
    // Members are destroyed in reverse, so the scratch directory is deleted last.
    test::TempDir scratch_;
    fs::path root_ = scratch_.path();
    fs::path dir_ = root_ / "progress";
    Scheduler scheduler_;
};

TEST_F(StorageTest, CreatesItsDirectoryAndNamesFilesInIt)
{
    // Neither "a" nor "b" exists yet, so the constructor has to make the missing parent as well.
    const fs::path nested = root_ / "a" / "b";
    DirectoryStorage storage(nested, scheduler_);
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(storage.pathOf("x.txt"), (nested / "x.txt").string());
}

TEST_F(StorageTest, ClosedNotificationArrivesOnTheEventThreadAfterTheWrite)
{
    DirectoryStorage storage(dir_, scheduler_);
    std::optional<bool> outcome;
    storage.writeAsync("a.txt", "hello", [&outcome](bool ok) { outcome = ok; });
    // The bytes are on disk at this point and only the notification is waiting. A callback run
    // from inside writeAsync would fail this check.
    EXPECT_FALSE(outcome.has_value());
    EXPECT_EQ(fileBytes(dir_ / "a.txt"), "hello");
    scheduler_.runPosted();
    EXPECT_EQ(outcome, std::optional<bool>(true));
}

TEST_F(StorageTest, ReadsBackExactBytesAndNothingForAbsentOrOddFiles)
{
    DirectoryStorage storage(dir_, scheduler_);
    // The explicit length of 6 keeps the bytes after the embedded NUL; without it the string would
    // end after "a".
    const std::string binary("a\0b\r\n\xff", 6);
    ASSERT_EQ(write(storage, "bin", binary), std::optional<bool>(true));
    EXPECT_EQ(storage.read("bin"), binary);
    EXPECT_TRUE(storage.exists("bin"));

    EXPECT_EQ(storage.read("missing"), std::nullopt);
    EXPECT_FALSE(storage.exists("missing"));

    fs::create_directory(dir_ / "folder");
    EXPECT_EQ(storage.read("folder"), std::nullopt);

    // The limit is inclusive: 65536 bytes are still read, while 65537 give nothing rather than a
    // shortened text.
    putFile(dir_ / "limit", std::string(64 * 1024, 'x'));
    EXPECT_EQ(storage.read("limit")->size(), 64u * 1024u);
    putFile(dir_ / "huge", std::string(64 * 1024 + 1, 'x'));
    EXPECT_EQ(storage.read("huge"), std::nullopt);

    // Names that would reach outside the directory are refused.
    putFile(root_ / "outside", "secret");
    EXPECT_EQ(storage.read("../outside"), std::nullopt);
    ::testing::internal::CaptureStderr();
    // A refused name still gets its callback, with false, so a caller waiting for the outcome is
    // not left hanging. The message goes to stderr, hence the capture around it.
    EXPECT_EQ(write(storage, "../outside", "x"), std::optional<bool>(false));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("refusing"), std::string::npos);
    EXPECT_EQ(fileBytes(root_ / "outside"), "secret");
}

TEST(SmallFileRead, FileHoldingMoreThanItsSizeSaysIsReadWholeAndStillBounded)
{
    // The kernel's own files say they are empty and then give their text, as a file that
    // grows after it was looked at would: the whole of it is read, up to the limit.
    const ReadResult status = readSmallFile("/proc/self/status");
    ASSERT_EQ(status.status, ReadStatus::ok);
    EXPECT_EQ(status.bytes.rfind("Name:", 0), 0u);
    EXPECT_NE(status.bytes.find("\nPid:"), std::string::npos);
    // The size the file claims is zero and would pass any limit, so the bound has to hold on the
    // bytes actually read; the text is longer than 16.
    EXPECT_EQ(readSmallFile("/proc/self/status", 16).status, ReadStatus::tooLarge);
}

TEST_F(StorageTest, RemoveDeletesOnlyWhatExists)
{
    DirectoryStorage storage(dir_, scheduler_);
    ASSERT_EQ(write(storage, "a", "1"), std::optional<bool>(true));
    EXPECT_TRUE(storage.remove("a"));
    EXPECT_FALSE(fs::exists(dir_ / "a"));
    EXPECT_FALSE(storage.remove("a"));
}

TEST_F(StorageTest, SuccessfulWritesLeaveNoTemporaryFiles)
{
    DirectoryStorage storage(dir_, scheduler_);
    // Five rounds replace both files, so a temporary file left by any round would show up in the
    // listing. The last round writes i = 4, the content expected below.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(write(storage, "a", std::to_string(i)), std::optional<bool>(true));
        ASSERT_EQ(write(storage, "b", std::string(1000, 'b')), std::optional<bool>(true));
    }
    EXPECT_EQ(entriesOf(dir_), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(fileBytes(dir_ / "a"), "4");
}

TEST_F(StorageTest, WriteThatCannotStartKeepsTheOldContent)
{
    DirectoryStorage storage(dir_, scheduler_);
    ASSERT_EQ(write(storage, "score", "old"), std::optional<bool>(true));

    // The directory vanishes under the app and a plain file takes its place, so not even
    // a temporary file can be made.
    const fs::path moved = root_ / "moved";
    // Moving the directory aside, rather than deleting it, keeps the old score so that it can be
    // checked afterwards.
    fs::rename(dir_, moved);
    putFile(dir_, "not a directory");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(write(storage, "score", "new"), std::optional<bool>(false));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot write progress in " + dir_.string()), std::string::npos) << err;

    // The plain file has to go first, because a directory cannot be renamed over a file.
    fs::remove(dir_);
    fs::rename(moved, dir_);
    EXPECT_EQ(fileBytes(dir_ / "score"), "old");
    EXPECT_EQ(entriesOf(dir_), (std::set<std::string>{"score"}));
}

TEST_F(StorageTest, WriteThatCannotReplaceTheTargetRemovesItsTemporaryFile)
{
    DirectoryStorage storage(dir_, scheduler_);
    // A folder under the target's name lets the temporary file be written but not put in place, so
    // this reaches the clean-up after a late failure. The file inside shows that the folder was
    // not cleared to make room.
    fs::create_directory(dir_ / "score");
    putFile(dir_ / "score" / "inside", "kept");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(write(storage, "score", "new"), std::optional<bool>(false));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(entriesOf(dir_), (std::set<std::string>{"score"}));
    EXPECT_EQ(fileBytes(dir_ / "score" / "inside"), "kept");
}

TEST_F(StorageTest, DiskFullHalfwayKeepsTheOldContent)
{
    DirectoryStorage storage(dir_, scheduler_);
    ASSERT_EQ(write(storage, "score", "old"), std::optional<bool>(true));

    // A file size limit makes the write stop partway, as a full disk does.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error the storage can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again without privileges. 16
    // bytes let the 4096-byte write begin but not finish.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ::testing::internal::CaptureStderr();
    std::optional<bool> outcome;
    // Called directly rather than through write(), so that the limit covers only the write and is
    // lifted before the posted work runs.
    storage.writeAsync("score", std::string(4096, 'n'), [&outcome](bool ok) { outcome = ok; });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored after the limit, since with the default handler back a write past 16 bytes would
    // kill the test run.
    std::signal(SIGXFSZ, previousHandler);
    // The report of the failure met the same limit; only the outcome matters here.
    ::testing::internal::GetCapturedStderr();
    scheduler_.runPosted();

    EXPECT_EQ(outcome, std::optional<bool>(false));
    EXPECT_EQ(fileBytes(dir_ / "score"), "old");
    EXPECT_EQ(entriesOf(dir_), (std::set<std::string>{"score"}));
}

TEST_F(StorageTest, RepeatedFailuresAreReportedOnce)
{
    // The file is in place before the storage is constructed, so creating the directory fails as
    // well. The capture starts before the constructor to catch that line too.
    putFile(dir_, "not a directory");
    ::testing::internal::CaptureStderr();
    DirectoryStorage storage(dir_, scheduler_);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(write(storage, "score", "x"), std::optional<bool>(false));
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    const auto lines = std::count(err.begin(), err.end(), '\n');
    // One line for the directory that could not be made, one for the writes.
    EXPECT_EQ(lines, 2) << err;
}

// ---------------------------------------------------------------------------------
class ProgressFilesTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // The storage has to exist before files_ is built on it. Declared in the same order,
        // files_ is also destroyed first.
        storage_.emplace(dir_, scheduler_);
        files_.emplace(*storage_, test::kLessonCount);
    }

    std::optional<DirectoryStorage> storage_;
    std::optional<ProgressFiles> files_;
};

TEST_F(ProgressFilesTest, ScoreFileHoldsTheThreeCountsExactly)
{
    struct Case {
        std::int32_t correct, wrong, skipped;
        const char* bytes;
    };
    // Counts are stored as correct, wrong, skipped, with no clamping of negative or extreme
    // values. The smallest 32-bit value is spelled as a subtraction because 2147483648 alone does
    // not fit an int.
    const Case cases[] = {
        {9, 4, 1, "9|4|1"},
        {0, 0, 0, "0|0|0"},
        {12, 0, 0, "12|0|0"},
        {-3, 0, -1, "-3|0|-1"},
        {2147483647, -2147483647 - 1, 10, "2147483647|-2147483648|10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        files_->saveScoreFile("l2", c.correct, c.wrong, c.skipped);
        scheduler_.runPosted();
        EXPECT_EQ(fileBytes(dir_ / "dataqvt-001-l2.txt"), c.bytes);
        EXPECT_EQ(files_->readScoreFile("l2"), c.bytes);
    }
}

TEST_F(ProgressFilesTest, AbsentFilesReadAsEmpty)
{
    // The storage's "nothing there" becomes an empty string at this level, so callers cannot tell
    // an absent file from an empty one.
    EXPECT_EQ(files_->readScoreFile("l1"), "");
    EXPECT_EQ(files_->readSetting("HideInfo1"), "");
}

TEST_F(ProgressFilesTest, SettingsAreStoredAndReadUnchanged)
{
    // Trailing line ends and surrounding spaces must survive, so nothing may trim the text on the
    // way in or out.
    files_->saveSetting("HideInfo3", "1\n");
    files_->saveSetting("HideInfo4", " spaced \r\n");
    scheduler_.runPosted();
    EXPECT_EQ(fileBytes(dir_ / "dataqvt-001-setting-HideInfo3.txt"), "1\n");
    EXPECT_EQ(files_->readSetting("HideInfo3"), "1\n");
    EXPECT_EQ(files_->readSetting("HideInfo4"), " spaced \r\n");
}

TEST_F(ProgressFilesTest, ObserverHearsHowEachWriteEnded)
{
    std::vector<std::pair<std::string, bool>> heard;
    // A second ProgressFiles over the same storage, because the fixture's own is built without an
    // observer. The observer is given the full file name, not the lesson key "l5".
    ProgressFiles observed(
        *storage_, test::kLessonCount,
        [&heard](const std::string& name, bool ok) { heard.emplace_back(name, ok); });
    observed.saveScoreFile("l5", 1, 2, 3);
    scheduler_.runPosted();
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"dataqvt-001-l5.txt", true}}));
}

TEST_F(ProgressFilesTest, OwnsNineFilesInResetOrder)
{
    EXPECT_EQ(test::ownedFileNames(),
              (std::vector<std::string>{
                  "dataqvt-001-l1.txt", "dataqvt-001-l2.txt", "dataqvt-001-l3.txt",
                  "dataqvt-001-l4.txt", "dataqvt-001-l5.txt", "dataqvt-001-setting-HideInfo1.txt",
                  "dataqvt-001-setting-HideInfo2.txt", "dataqvt-001-setting-HideInfo3.txt",
                  "dataqvt-001-setting-HideInfo4.txt"}));
}

TEST_F(ProgressFilesTest, ResetOnAnEmptyDirectoryDoesNothing)
{
    files_->resetApp();
    EXPECT_TRUE(entriesOf(dir_).empty());
}

TEST_F(ProgressFilesTest, ResetDeletesTheAppsFilesAndNothingElse)
{
    for (const char* lesson : {"l1", "l2", "l3", "l4", "l5"}) {
        files_->saveScoreFile(lesson, 1, 1, 1);
    }
    for (const char* setting : {"HideInfo1", "HideInfo2", "HideInfo3", "HideInfo4"}) {
        files_->saveSetting(setting, "1");
    }
    scheduler_.runPosted();
    // Near misses: a sixth lesson and an unknown setting share the app's prefix. Reset has to go
    // by its exact list of names, not by a pattern.
    const std::set<std::string> others{"dataqvt-001-l6.txt", "dataqvt-001-setting-Other.txt",
                                       "notes.txt"};
    for (const auto& name : others) {
        putFile(dir_ / name, "mine");
    }
    files_->resetApp();
    EXPECT_EQ(entriesOf(dir_), others);
    EXPECT_EQ(files_->readScoreFile("l1"), "");
}

// Records what a reset asks of the storage, to check the order and that only existing
// files are removed.
class RecordingStorage : public StorageDir {
public:
    std::set<std::string> present;
    std::vector<std::string> removed;

    bool exists(const std::string& name) const override { return present.count(name) > 0; }
    std::optional<std::string> read(const std::string&) const override { return std::nullopt; }
    bool remove(const std::string& name) override
    {
        // Logged before the lookup, so a request to remove an absent file would show in the list
        // too.
        removed.push_back(name);
        return present.erase(name) > 0;
    }
    std::optional<std::string> setAside(const std::string&, std::string& error) override
    {
        error = "not here";
        return std::nullopt;
    }
    void writeAsync(const std::string&, std::string, std::function<void(bool)>) override {}
    std::string pathOf(const std::string& name) const override { return name; }
};

TEST(ProgressFilesReset, RemovesExistingFilesInOrder)
{
    RecordingStorage storage;
    storage.present = {"dataqvt-001-setting-HideInfo2.txt", "dataqvt-001-l4.txt",
                       "dataqvt-001-l1.txt", "other.txt"};
    ProgressFiles files(storage, test::kLessonCount);
    files.resetApp();
    // Only three of the app's names are present, so exactly three requests are expected, scores
    // before settings. Asking to remove the others without checking exists first would lengthen
    // this list.
    EXPECT_EQ(storage.removed, (std::vector<std::string>{"dataqvt-001-l1.txt", "dataqvt-001-l4.txt",
                                                         "dataqvt-001-setting-HideInfo2.txt"}));
    EXPECT_EQ(storage.present, (std::set<std::string>{"other.txt"}));
}

} // namespace
} // namespace su
