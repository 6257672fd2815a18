// Stored files that the app did not write the way it writes them: huge, cut short,
// binary, not UTF-8, with a line end, with more fields, with numbers past 32 bits, or not
// files at all. The app reads each by its ordinary rules, never crashes, and leaves the
// file as it found it until it writes the file itself.

#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "content/catalogue.h"
#include "course_fixture.h"
#include "drive.h"

namespace su::test {
namespace {

namespace fs = std::filesystem;

// The store's file name inside the data folder. A damaged store is expected beside it under this
// name plus ".broken-" and a number.
const std::string kStoreFile = std::string(kStoreName) + ".store.json";
// Past the largest file the app reads.
const std::string kPastTheLimit(70 * 1024, ' ');

// Takes the length because a string built from a bare pointer would stop at its first zero byte:
// bytes("1\x00", 2) is two bytes, not one.
std::string bytes(const char* s, std::size_t n)
{
    return {s, n};
}

// Each test puts bad content where the app looks for its own, relaunches on it, and compares both
// what the screen shows and what is left on the disk.
class HostileFiles : public CourseTest {
protected:
    fs::path pathOf(const std::string& name) const { return dir_.path() / name; }

    // Gives nothing when the name is missing or is not a regular file, which keeps that apart from
    // an empty file. Binary mode keeps zero bytes and line ends as they are, so the result can be
    // compared byte for byte.
    std::optional<std::string> onDisk(const std::string& name) const
    {
        std::ifstream in(pathOf(name), std::ios::binary);
        if (!in || !fs::is_regular_file(pathOf(name))) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Starts the app on what is stored, its warnings kept for the caller.
    std::string relaunchQuietly()
    {
        ::testing::internal::CaptureStderr();
        relaunch();
        // This also ends the capture. Only one capture of stderr can run at a time, so a test may
        // start its own only after this returns.
        return ::testing::internal::GetCapturedStderr();
    }

    // Gives -1 when no star clip is visible. Clip 0 stands for no score at all and clip 1 for the
    // lowest score, so the two results tell an unread file from one read as zero.
    int shownStar(int tile)
    {
        int shown = -1;
        for (int star = 0; star <= 5; ++star) {
            const auto* clip =
                at("part" + std::to_string(tile) + ".starLvl" + std::to_string(star));
            if (clip != nullptr && clip->visible) {
                EXPECT_EQ(shown, -1) << "two star clips on tile " << tile;
                shown = star;
            }
        }
        return shown;
    }

    std::string stat(int tile, const char* part)
    {
        // The part must exist, as the result of the lookup is not checked. The text comes back as
        // raw bytes, so invalid UTF-8 can be compared too.
        return at("part" + std::to_string(tile) + "." + part)->text;
    }

    // The drive protocol's view must stay one line of valid JSON whatever the files hold.
    void expectStateReadable()
    {
        DriveSession drive(session());
        const std::string line = drive.handle("state");
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // The JSON parser also refuses invalid UTF-8, so a score text copied raw into the state
        // would fail here.
        EXPECT_TRUE(nlohmann::json::accept(line));
    }
};

// ---------------------------------------------------------------------------------
// Score files

TEST_F(HostileFiles, ScoreTextsAreShownAsTheyStandAndRatedByTheirFirstNumber)
{
    // The score is the file's whole content, the next three are the texts the tile must show, and
    // star is the one clip that must be visible.
    struct Case {
        std::string score;
        std::string right, wrong, skip;
        int star;
    };
    // Only one line end is taken off, so "1\n\n" still shows "1\n". The rating drops fractions:
    // 10.9 counts as 10 and earns 3 stars, not the 4 of 11. -2147483649 wraps to 2147483647 and
    // earns 5, while 1e999 is infinite and counts as 0, which earns 1. The long row of ones is
    // exactly 64 KiB with its "|0|0" and is still read, as its 1 star shows; an unread file would
    // show 0.
    const Case cases[] = {
        // Cut short: the missing counts show the tile's "0".
        {"12|0", "12", "0", "0", 5},
        {"10|", "10", "", "0", 3},
        // An editor's line end at the end, or byte-order mark at the start, is no count.
        {"9|4|1\n", "9", "4", "1", 3},
        {"9|4|1\r\n", "9", "4", "1", 3},
        {"9|4|1\n\n", "9", "4", "1\n", 3},
        {"\xEF\xBB\xBF"
         "12|3|4",
         "12", "3", "4", 5},
        {"11|1|0|99|x", "11", "1", "0", 4},
        {bytes("\x00\x01|\xff\xfe|\x7f", 7), bytes("\x00\x01", 2), "\xff\xfe", "\x7f", 1},
        {"\xc3\x28|\xa0\xa1|\xe2\x82", "\xc3\x28", "\xa0\xa1", "\xe2\x82", 1},
        // Counts past 32 bits wrap as the phone's integers do: 2^32 + 9 is 9.
        {"4294967305|0|0", "4294967305", "0", "0", 3},
        {"99999999999999999999|0|0", "99999999999999999999", "0", "0", 5},
        {"-2147483649|0|0", "-2147483649", "0", "0", 5},
        {"-3|0|0", "-3", "0", "0", 5},
        {"10.9|1|1", "10.9", "1", "1", 3},
        {"1.1e1|0|1", "1.1e1", "0", "1", 4},
        {" 6 |0|0", " 6 ", "0", "0", 2},
        {"1e999|0|0", "1e999", "0", "0", 1},
        {std::string(64 * 1024 - 4, '1') + "|0|0", std::string(64 * 1024 - 4, '1'), "0", "0", 1},
        // Too large to be the app's: read as no score at all.
        {"12|0|0" + kPastTheLimit, "0", "0", "0", 0},
    };
    for (const auto& c : cases) {
        // The first 40 bytes may hold invalid UTF-8 or end inside a character. The default error
        // handler would throw on that, so bad bytes are replaced for the trace.
        SCOPED_TRACE(nlohmann::json(c.score.substr(0, 40))
                         .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        writeFile(ProgressFiles::scoreFileName("l3"), c.score);
        const std::string err = relaunchQuietly();
        ASSERT_EQ(frame(), 2);
        EXPECT_EQ(stat(3, "rightResumeStat"), c.right);
        EXPECT_EQ(stat(3, "wrongResumeStat"), c.wrong);
        EXPECT_EQ(stat(3, "skipResumeStat"), c.skip);
        EXPECT_EQ(shownStar(3), c.star);
        // The neighbouring tile has no score file, so the bad one must affect its own tile alone.
        EXPECT_EQ(shownStar(2), 0);
        // A file may be read silently or with one warning, but one bad file must not fill the log.
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
        expectStateReadable();
        EXPECT_EQ(onDisk(ProgressFiles::scoreFileName("l3")), c.score);
    }
}

TEST_F(HostileFiles, ThingsThatAreNotFilesReadAsNoScoreAndAreLeftAlone)
{
    const std::string name = ProgressFiles::scoreFileName("l4");
    // Opening a pipe that has no writer blocks, and /dev/zero never ends, so reading either like
    // an ordinary file would hang the launch. The last maker leaves a link whose target does not
    // exist.
    const std::function<void()> makers[] = {
        [&] { ASSERT_EQ(::mkfifo(pathOf(name).c_str(), 0644), 0); },
        [&] { fs::create_directory(pathOf(name)); },
        [&] { fs::create_symlink("/dev/zero", pathOf(name)); },
        [&] { fs::create_symlink(pathOf("nowhere"), pathOf(name)); },
    };
    for (std::size_t i = 0; i < std::size(makers); ++i) {
        SCOPED_TRACE(i);
        // Clears what the round before made, or the next maker would find the name taken. A link
        // is removed itself, not what it points to.
        fs::remove_all(pathOf(name));
        makers[i]();
        // The link itself is looked at, not its target, so a link replaced by an ordinary file
        // would show as a change of type.
        const auto before = fs::symlink_status(pathOf(name)).type();
        const std::string err = relaunchQuietly();
        ASSERT_EQ(frame(), 2);
        EXPECT_EQ(stat(4, "rightResumeStat"), "0");
        EXPECT_EQ(shownStar(4), 0);
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(fs::symlink_status(pathOf(name)).type(), before);
    }
}

TEST_F(HostileFiles, ScoreFileIsReplacedOnlyWhenItsLessonIsCompleted)
{
    const std::string name = ProgressFiles::scoreFileName("l1");
    const std::string hostile = bytes("\xff\x00|9|9|9\n", 9);
    writeFile(name, hostile);
    relaunchQuietly();
    tap("startButton");
    tap("infoMessage1.msgBackLayer");
    for (int k = 1; k <= 3; ++k) {
        tap("nextButton");
    }
    tap("nextToButton");
    tap("skipButton");
    EXPECT_EQ(onDisk(name), hostile) << "a lesson under way must not touch the score";
    // One skip is done already, so these eleven complete the twelve questions: four in each of the
    // two picture passes and four reading screens.
    for (int i = 1; i < 12; ++i) {
        tap("skipButton");
    }
    ASSERT_EQ(frame(), resultsFrame(1));
    // Right, wrong and skipped counts, in that order. The new text replaces the old bytes whole,
    // with nothing of them left behind it.
    EXPECT_EQ(onDisk(name), "0|0|12");
}

// ---------------------------------------------------------------------------------
// Setting files

TEST_F(HostileFiles, OnlyAnExactOneHidesAnOverlayAndTheFileWaitsForItsClose)
{
    const std::string name = ProgressFiles::settingFileName("HideInfo1");
    // A setting is compared strictly: the line end and the byte-order mark that a score file is
    // forgiven make these something other than "1".
    const std::string cases[] = {
        "1\r\n",
        bytes("1\x00", 2),
        "\xef\xbb\xbf"
        "1", // a byte-order mark before the 1
        "\xff",
        "1" + kPastTheLimit,
        std::string(64 * 1024, '1'),
    };
    for (const auto& setting : cases) {
        // The size names the case, as the contents are partly binary or tens of kilobytes long.
        SCOPED_TRACE(setting.size());
        writeFile(name, setting);
        ::testing::internal::CaptureStderr();
        // The capture spans the launch and the start of the lesson, so the limit of one warning
        // holds for both together.
        relaunch();
        tap("startButton");
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(frame(), baseFrame(1));
        EXPECT_TRUE(at("infoMessage1")->visible);
        EXPECT_FALSE(at("infoMessage1.hideMsgCheckbox")->selected);
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(onDisk(name), setting);
        tap("infoMessage1.msgBackLayer");
        // Closing the overlay with its box unticked writes "0", the first write to this file in
        // the round.
        EXPECT_EQ(onDisk(name), "0");
    }
}

// ---------------------------------------------------------------------------------
// The lesson store's file

TEST_F(HostileFiles, StoreValuesAreReadByTheRuntimesConversions)
{
    struct Case {
        std::string text;
        int tile;
    };
    // Of a repeated key the last value wins. Text converts to its number even with a line end, and
    // true counts as 1. Null selects lesson 1, as a fresh menu does. Fractions, negatives and
    // numbers too large select tile 5: 4294967298 is 2^32 + 2 but does not wrap to 2 here, unlike
    // a count in a score file.
    const Case cases[] = {
        {"{\"lessonSelected\": 3}\n", 3},
        {"{\"lessonSelected\": 3, \"other\": [1, {\"a\": [2]}], \"firstName\": \"Ana\"}", 3},
        {"{\"lessonSelected\": 2, \"lessonSelected\": 4}", 4},
        {"{\"lessonSelected\": \"2\"}", 2},
        {"{\"lessonSelected\": \"2\\n\"}", 2},
        {"{\"lessonSelected\": \"\\u0000\"}", 5},
        {"{\"lessonSelected\": true}", 1},
        {"{\"lessonSelected\": null}", 1},
        {"{\"lessonSelected\": 2.5}", 5},
        {"{\"lessonSelected\": -1}", 5},
        {"{\"lessonSelected\": 4294967298}", 5},
        {"{\"lessonSelected\": 18446744073709551617}", 5},
        {"{\"lessonSelected\": 4, \"E1Right\": 4294967307, \"E1Skip\": -9, \"hearingFlag\": 7}", 4},
        {"\xEF\xBB\xBF{\"lessonSelected\": 3}\n", 3}, // an editor's byte-order mark
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(kStoreFile, c.text);
        const std::string err = relaunchQuietly();
        ASSERT_EQ(frame(), 2);
        // None of these is damage, so even the nested list under "other", which the store cannot
        // hold, passes without a warning.
        EXPECT_EQ(err, "");
        EXPECT_EQ(course().run().selectedLesson, c.tile);
        EXPECT_TRUE(at("part" + std::to_string(c.tile) + ".selectedPartArea")->visible);
        // The menu starts every count afresh, whatever was stored.
        EXPECT_EQ(stored("E1Right"), 0);
        EXPECT_EQ(stored("hearingFlag"), 0);
        expectStateReadable();
        // The counts were reset in memory only; showing the menu must not write the store.
        EXPECT_EQ(onDisk(kStoreFile), c.text);
    }
    // The first write is the app's own form, with what it cannot hold left out.
    writeFile(kStoreFile, cases[1].text);
    relaunchQuietly();
    tap("part2.part2Button");
    const auto decoded = decodeStoreValues(onDisk(kStoreFile).value_or(""));
    ASSERT_TRUE(decoded);
    // The store holds its numbers as doubles, hence 2.0.
    EXPECT_EQ(decoded->at("lessonSelected"), StoreValue(2.0));
    EXPECT_EQ(decoded->at("firstName"), StoreValue(std::string("Ana")));
    EXPECT_EQ(decoded->count("other"), 0U);
}

TEST_F(HostileFiles, DamagedStoreIsSetAsideWholeAndTheMenuStartsFresh)
{
    // In order: cut short, binary, well formed but past the store's size limit, and two documents
    // in one file.
    const std::string cases[] = {
        "{\"lessonSelected\": 3, \"E1Ri",
        bytes("\x00\x7f\xff{\x01", 5),
        "{\"lessonSelected\": 3, \"pad\": \"" + std::string(kMaxStoreFileBytes, ' ') + "\"}",
        "{\"lessonSelected\": 3}\n{\"lessonSelected\": 4}",
    };
    // Runs on through the cases because all share one data folder: the second damaged store must
    // become ".broken-2" and not overwrite the first.
    int setAside = 0;
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        writeFile(kStoreFile, text);
        const std::string err = relaunchQuietly();
        ASSERT_EQ(frame(), 2);
        EXPECT_EQ(course().run().selectedLesson, 1);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        ++setAside;
        const std::string aside = kStoreFile + ".broken-" + std::to_string(setAside);
        EXPECT_NE(err.find(aside), std::string::npos) << err;
        EXPECT_EQ(onDisk(aside), text);
        // The file is moved, not copied, and the fresh menu writes no new one by itself.
        EXPECT_FALSE(fs::exists(pathOf(kStoreFile)));
        expectStateReadable();
    }
    // The store works again from its first write.
    tap("part4.part4Button");
    relaunchQuietly();
    EXPECT_EQ(course().run().selectedLesson, 4);
}

TEST_F(HostileFiles, AStoreValueThatCannotBeReadCostsOnlyItsOwnKey)
{
    struct Case {
        std::string text;
        int tile;
        // The key as the warning spells it. In the last case its invalid byte appears as the
        // replacement character, EF BF BD.
        const char* droppedKey;
    };
    // 1e400 is valid JSON but beyond the range of a double, so that key is lost and the selection
    // falls back to lesson 1.
    const Case cases[] = {
        {"{\"lessonSelected\": 3, \"name\": \"\xff\xfe\"}", 3, "name"},
        {"{\"lessonSelected\": 1e400, \"firstName\": \"Ana\"}", 1, "lessonSelected"},
        {"{\"firstName\": \"Ana\", \"\xff\": 1, \"lessonSelected\": 4}", 4, "\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.droppedKey);
        writeFile(kStoreFile, c.text);
        const std::string err = relaunchQuietly();
        ASSERT_EQ(frame(), 2);
        EXPECT_EQ(course().run().selectedLesson, c.tile);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.droppedKey), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(pathOf(kStoreFile + ".broken-1"))) << "the store was set aside";
        expectStateReadable();
        // The next save keeps the keys that could be read and leaves out the other.
        tap("part2.part2Button");
        const auto decoded = decodeStoreValues(onDisk(kStoreFile).value_or(""));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->at("lessonSelected"), StoreValue(2.0));
        // The tap has just written a new lessonSelected, so that key is back even where its old
        // value was dropped.
        if (std::string(c.droppedKey) != "lessonSelected") {
            EXPECT_EQ(decoded->count(c.droppedKey), 0U);
        }
        if (c.text.find("firstName") != std::string::npos) {
            EXPECT_EQ(decoded->at("firstName"), StoreValue(std::string("Ana")));
        }
    }
}

TEST_F(HostileFiles, AStoreThatLoadsCanBeSavedAgain)
{
    // Just under the app's other files' limit, written compactly: the app's own spelling
    // of it is longer.
    std::string text = "{\"lessonSelected\":3";
    // An entry is six characters plus the digits of its number, so the 32 bytes kept free hold the
    // last entry and the closing brace.
    for (int i = 0; text.size() < kMaxStoredFileBytes - 32; ++i) {
        text += ",\"k" + std::to_string(i) + "\":1";
    }
    text += "}";
    writeFile(kStoreFile, text);
    EXPECT_EQ(relaunchQuietly(), "");
    EXPECT_EQ(course().run().selectedLesson, 3);
    tap("part2.part2Button");
    const auto decoded = decodeStoreValues(onDisk(kStoreFile).value_or(""));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->at("lessonSelected"), StoreValue(2.0));
    // Shows that the saved form really did pass the other files' limit, so a save held to that
    // limit would have failed.
    EXPECT_GT(onDisk(kStoreFile)->size(), kMaxStoredFileBytes);
}

TEST_F(HostileFiles, AStoreThatIsNotAFileIsNeverReplaced)
{
    fs::create_directory(pathOf(kStoreFile));
    const std::string err = relaunchQuietly();
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    ::testing::internal::CaptureStderr();
    tap("part2.part2Button");
    const std::string saving = ::testing::internal::GetCapturedStderr();
    // The save fails with one warning of its own, apart from the one given at launch.
    EXPECT_EQ(std::count(saving.begin(), saving.end(), '\n'), 1) << saving;
    EXPECT_TRUE(fs::is_directory(pathOf(kStoreFile)));
    EXPECT_EQ(course().run().selectedLesson, 2) << "the choice holds for the run";
}

} // namespace
} // namespace su::test
