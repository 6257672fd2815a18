#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "storage/file_snapshots.h"
#include "test_files.h"

namespace su {
namespace {

using test::putFile;

namespace fs = std::filesystem;

std::map<std::string, std::string> readable(FileSnapshots& files)
{
    std::map<std::string, std::string> out;
    files.forEachReadable(
        [&out](const std::string& name, const std::string& bytes) { out[name] = bytes; });
    return out;
}

struct timespec modifiedTime(const fs::path& p)
{
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mtim;
}

// Gives the file the modification time it had, as a careless or hostile writer may.
void setModifiedTime(const fs::path& p, const struct timespec& t)
{
    const struct timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Writes beside the file and renames over it, as another copy of the app does.
void replaceFile(const fs::path& p, const std::string& bytes)
{
    const fs::path temp = p.string() + ".new";
    putFile(temp, bytes);
    fs::rename(temp, p);
}

std::int64_t wallClockPlus(std::chrono::seconds ahead)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               (std::chrono::system_clock::now() + ahead).time_since_epoch())
        .count();
}

TEST(FileSnapshotsTest, ShowsEachChangeMadeOnDiskAtOnce)
{
    test::TempDir dir;
    FileSnapshots files(dir.path(), {"a.txt", "b.txt", "c.txt"});
    EXPECT_TRUE(readable(files).empty());

    putFile(dir.path() / "a.txt", "one");
    EXPECT_EQ(readable(files), (std::map<std::string, std::string>{{"a.txt", "one"}}));

    // The same size, at once, in place and with the old modification time.
    const struct timespec before = modifiedTime(dir.path() / "a.txt");
    putFile(dir.path() / "a.txt", "two");
    setModifiedTime(dir.path() / "a.txt", before);
    EXPECT_EQ(readable(files), (std::map<std::string, std::string>{{"a.txt", "two"}}));

    replaceFile(dir.path() / "a.txt", "six");
    setModifiedTime(dir.path() / "a.txt", before);
    EXPECT_EQ(readable(files), (std::map<std::string, std::string>{{"a.txt", "six"}}));

    putFile(dir.path() / "c.txt", "three");
    fs::remove(dir.path() / "a.txt");
    EXPECT_EQ(readable(files), (std::map<std::string, std::string>{{"c.txt", "three"}}));
}

TEST(FileSnapshotsTest, LeavesOutWhatIsNotARegularFileAndFollowsLinks)
{
    test::TempDir dir;
    FileSnapshots files(dir.path(), {"a.txt", "b.txt"});
    fs::create_directory(dir.path() / "a.txt");
    fs::create_symlink(dir.path() / "target", dir.path() / "b.txt");
    EXPECT_TRUE(readable(files).empty());

    // The link's target appears without the folder that holds the link changing.
    putFile(dir.path() / "target", "linked");
    EXPECT_EQ(readable(files), (std::map<std::string, std::string>{{"b.txt", "linked"}}));
}

TEST(FileSnapshotsTest, ReadsAFileAgainOnlyWhenItChanges)
{
    test::TempDir dir;
    putFile(dir.path() / "a.txt", "one");
    putFile(dir.path() / "b.txt", "two");
    // Seen long after they were written, the files' stamps can be trusted.
    FileSnapshots files(dir.path(), {"a.txt", "b.txt", "c.txt"},
                        [] { return wallClockPlus(std::chrono::seconds(60)); });
    const std::map<std::string, std::string> both{{"a.txt", "one"}, {"b.txt", "two"}};
    EXPECT_EQ(readable(files), both);
    const auto reads = files.reads();
    EXPECT_EQ(reads, 2U);
    EXPECT_EQ(readable(files), both);
    EXPECT_EQ(files.reads(), reads);

    // Another file of the same size with the same modification time, renamed over it.
    const struct timespec before = modifiedTime(dir.path() / "a.txt");
    replaceFile(dir.path() / "a.txt", "new");
    setModifiedTime(dir.path() / "a.txt", before);
    EXPECT_EQ(readable(files),
              (std::map<std::string, std::string>{{"a.txt", "new"}, {"b.txt", "two"}}));
    EXPECT_EQ(files.reads(), reads + 1);
}

} // namespace
} // namespace su
