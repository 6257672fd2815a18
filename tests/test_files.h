#pragma once

// Small helpers for tests that look at files: a scratch directory and whole-file bytes.

#include <filesystem>
#include <set>
#include <string>

namespace su::test {

// A fresh, empty directory that is removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string fileBytes(const std::filesystem::path& p);
void putFile(const std::filesystem::path& p, const std::string& bytes);
// The names in a directory.
std::set<std::string> entriesOf(const std::filesystem::path& dir);

} // namespace su::test
