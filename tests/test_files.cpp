/*
 * Gives tests a scratch directory that deletes itself, whole-file reads and writes, directory
 * listings, and a random seed that the environment can override.
 */
#include "test_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace su::test {

TempDir::TempDir() : TempDir(ramBackedRoot())
{
}

TempDir::TempDir(const std::filesystem::path& under)
{
    // mkdtemp replaces the X's in place, so it needs a writable buffer, which then holds the real
    // path.
    std::string pattern = (under / "su-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory in " + pattern);
    }
    path_ = pattern;
}

std::filesystem::path ramBackedRoot()
{
    // The tests side by side keep up to about a hundred megabytes there at once; a small
    // one (a container's 64 MiB) would fill up, so the disk serves then.
    constexpr std::uintmax_t kLeastFree = std::uintmax_t{1} << 30;
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    // On failure space reports the largest possible value as available, which would pass the
    // comparison, so ec is tested after it.
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0 &&
        std::filesystem::space(shm, ec).available >= kLeastFree && !ec) {
        return shm;
    }
    return std::filesystem::temp_directory_path();
}

std::uint64_t runSeed(const char* variable, std::uint64_t fixed)
{
    const char* v = std::getenv(variable);
    if (v == nullptr || *v == '\0') {
        return fixed;
    }
    // Unset or empty keeps the fixed seed and "random" draws a new one; other text must start with
    // a number, or stoull throws.
    if (std::string(v) == "random") {
        return std::random_device{}();
    }
    return std::stoull(v);
}

TempDir::~TempDir()
{
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string fileBytes(const std::filesystem::path& p)
{
    // A file that cannot be opened reads as empty.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

std::set<std::string> entriesOf(const std::filesystem::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

} // namespace su::test
