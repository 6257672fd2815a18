#pragma once

// Small helpers for tests that look at files: a scratch directory and whole-file bytes.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "unit_frames.h"

namespace su::test {

// A fresh, empty directory that is removed with everything in it afterwards.
class TempDir {
public:
    // Made on a file system held in memory where the machine has one (see ramBackedRoot):
    // the app syncs every file it saves, which on a disk costs far more than the test.
    TempDir();
    // Made inside `under` instead.
    explicit TempDir(const std::filesystem::path& under);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A folder on a file system held in memory, where writes cost no disk syncs, when the
// machine has one; the system's temporary folder otherwise.
std::filesystem::path ramBackedRoot();

// The seed of a randomised test: fixed, so that ctest runs the same streams every time,
// unless the environment variable names another, or says "random" for a new one (printed
// by the test, so that a failure can be replayed).
std::uint64_t runSeed(const char* variable, std::uint64_t fixed);

std::string fileBytes(const std::filesystem::path& p);
void putFile(const std::filesystem::path& p, const std::string& bytes);
// The names in a directory.
std::set<std::string> entriesOf(const std::filesystem::path& dir);

} // namespace su::test
