#pragma once

// Careful access to the app's small files. Progress must survive a crash or a full disk:
// a reader sees either the old content or the new, never an empty or half-written file.
// Reads are bounded, because no file the app writes is large, and a huge file, a pipe or a
// device put in its place should not stall it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace su {

// No file the app keeps is anywhere near this; anything larger is not ours.
inline constexpr std::size_t kMaxStoredFileBytes = 64 * 1024;

enum class ReadStatus { ok, absent, notRegular, tooLarge, unreadable };

struct ReadResult {
    ReadStatus status = ReadStatus::absent;
    std::string bytes;
    int error = 0;          // errno, when unreadable
    std::uint64_t size = 0; // of the whole file, when it is a regular file
};

ReadResult readSmallFile(const std::filesystem::path& file,
                         std::size_t limit = kMaxStoredFileBytes);

// The first `headBytes` of a regular file of at most `limit` bytes, opened as carefully as
// readSmallFile: enough to check what kind of file it is without reading all of it.
ReadResult readFileHead(const std::filesystem::path& file, std::size_t limit,
                        std::size_t headBytes);

// Why a read failed, for a message after the file's name ("is not a regular file").
std::string readFailure(const ReadResult& result, std::size_t limit);

struct WriteResult {
    bool ok = false;
    // When not ok: which step failed and its errno. When ok, a nonzero error is a
    // warning that the directory could not be synced after the rename.
    std::string step;
    int error = 0;
};

// Writes to a fresh temporary file beside the target, syncs it, renames it over the
// target and syncs the directory. On failure the temporary file is gone and the target
// is as it was.
WriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view content);

// Removes the temporary files that writeFileAtomically left in `dir` when the app that
// made them was killed before it could rename them. Those of a copy of the app that is
// still running are left alone. Returns how many were removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& dir);

// Renames a damaged file out of the way, beside itself as NAME.broken-1 (or -2 … when
// that is taken), so that nothing the learner had is deleted. The new path, or nothing
// with `error` set when it could not be moved.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file,
                                               std::string& error);

// The text of an errno, for messages.
std::string errorText(int error);

// Prints one line to standard error. An earlier failed write to standard error (a closed
// pipe, a full disk) does not silence the lines after it.
void printWarning(const std::string& line);

// Problems with storage tend to repeat on every write for the rest of the run; one line
// per kind of problem tells the user without flooding the terminal.
class OnceReporter {
public:
    // Prints `line` to standard error unless a line of this kind was already printed.
    void report(const std::string& kind, const std::string& line);

private:
    std::set<std::string> reported_;
};

} // namespace su
