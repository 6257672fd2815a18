#include "storage/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace su {
namespace {

// Several stores may write in the same directory in one run; a per-process counter keeps
// their temporary names apart, and the process id keeps two running copies apart.
std::atomic<unsigned long long> tempCounter{0};

// Marks the app's own temporary files, so that clearing up after a killed copy of the app
// never touches a file of anyone else's in the same directory.
constexpr std::string_view kTemporaryMarker = ".spanish-unit1-tmp-";

std::filesystem::path temporaryNameFor(const std::filesystem::path& target)
{
    const unsigned long long n = ++tempCounter;
    std::string name = "." + target.filename().string() + std::string(kTemporaryMarker) +
                       std::to_string(static_cast<long long>(::getpid())) + "-" + std::to_string(n);
    return target.parent_path() / name;
}

// The process id in a temporary name made by temporaryNameFor, or nothing for any other
// name.
std::optional<pid_t> writerOf(const std::string& name)
{
    const auto at = name.rfind(kTemporaryMarker);
    if (name.empty() || name.front() != '.' || at == std::string::npos || at == 0) {
        return std::nullopt;
    }
    const std::string rest = name.substr(at + kTemporaryMarker.size());
    const auto dash = rest.find('-');
    const auto digits = [](const std::string& s) {
        return !s.empty() && s.size() < 19 &&
               s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !digits(rest.substr(0, dash)) ||
        !digits(rest.substr(dash + 1))) {
        return std::nullopt;
    }
    return static_cast<pid_t>(std::stoll(rest.substr(0, dash)));
}

std::filesystem::path directoryOf(const std::filesystem::path& target)
{
    const auto parent = target.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

bool writeAll(int fd, std::string_view content)
{
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

int closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    return saved;
}

} // namespace

namespace {

// Opens a regular file no larger than `limit` for reading, with its size in `result`; -1,
// with the reason in `result`, for anything else.
int openWithin(const std::filesystem::path& file, std::size_t limit, ReadResult& result)
{
    // Non-blocking, so that a pipe put where a file should be cannot hang the app.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.status =
            (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::absent : ReadStatus::unreadable;
        result.error = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.status = ReadStatus::unreadable;
        result.error = closeKeepingErrno(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = ReadStatus::notRegular;
        return -1;
    }
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        result.status = ReadStatus::tooLarge;
        return -1;
    }
    result.size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

// Reads into `bytes` until the end of the file or `most` bytes, growing the buffer as more
// arrives; the count read, or nothing on a read error (errno says which).
std::optional<std::size_t> readInto(int fd, std::string& bytes, std::size_t most)
{
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() >= most) {
                return got;
            }
            bytes.resize(std::min(most, 2 * bytes.size()));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            return got;
        }
        got += static_cast<std::size_t>(n);
    }
}

// Reads up to `readBytes` of a regular file no larger than `limit`.
ReadResult readBounded(const std::filesystem::path& file, std::size_t limit, std::size_t readBytes)
{
    ReadResult result;
    const int fd = openWithin(file, limit, result);
    if (fd < 0) {
        return result;
    }
    // The file may grow while it is read, so the limit is checked on what arrives too. The
    // buffer starts at the size the file has (one byte more, to see growth) and grows only
    // when more arrives: a buffer of the whole limit would be cleared and paged in for
    // every small file read.
    const bool whole = readBytes > limit;
    const auto fileSize = static_cast<std::size_t>(result.size);
    const std::size_t most = whole ? limit + 1 : std::min(fileSize, readBytes);
    std::string bytes(whole ? fileSize + 1 : most, '\0');
    const std::optional<std::size_t> got = readInto(fd, bytes, most);
    if (!got) {
        result.status = ReadStatus::unreadable;
        result.error = closeKeepingErrno(fd);
        return result;
    }
    ::close(fd);
    if (whole && *got > limit) {
        result.status = ReadStatus::tooLarge;
        return result;
    }
    bytes.resize(std::min(*got, readBytes));
    result.status = ReadStatus::ok;
    result.bytes = std::move(bytes);
    return result;
}

} // namespace

ReadResult readSmallFile(const std::filesystem::path& file, std::size_t limit)
{
    return readBounded(file, limit, limit + 1);
}

ReadResult readFileHead(const std::filesystem::path& file, std::size_t limit, std::size_t headBytes)
{
    return readBounded(file, limit, std::min(headBytes, limit));
}

std::string readFailure(const ReadResult& result, std::size_t limit)
{
    switch (result.status) {
    case ReadStatus::ok:
        return "was read";
    case ReadStatus::absent:
        return "missing";
    case ReadStatus::notRegular:
        return "is not a regular file";
    case ReadStatus::tooLarge:
        return "is larger than " + std::to_string(limit / (1024 * 1024)) + " MiB";
    case ReadStatus::unreadable:
        break;
    }
    return "cannot be read (" + errorText(result.error) + ")";
}

WriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view content)
{
    WriteResult result;
    const auto temp = temporaryNameFor(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        result.step = "create";
        result.error = errno;
        return result;
    }
    auto fail = [&](const char* step, int error) {
        ::unlink(temp.c_str());
        result.step = step;
        result.error = error;
        return result;
    };
    if (!writeAll(fd, content)) {
        return fail("write", closeKeepingErrno(fd));
    }
    if (::fsync(fd) != 0) {
        return fail("sync", closeKeepingErrno(fd));
    }
    if (::close(fd) != 0) {
        return fail("close", errno);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return fail("rename", errno);
    }
    result.ok = true;
    // The new content is in place from here on; a directory that cannot be synced only
    // means the rename might not outlive a power cut, which the caller may mention.
    const int dirFd = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        result.step = "sync directory";
        result.error = errno;
        return result;
    }
    if (::fsync(dirFd) != 0 && errno != EINVAL) {
        result.step = "sync directory";
        result.error = errno;
    }
    ::close(dirFd);
    return result;
}

std::size_t removeStaleTemporaries(const std::filesystem::path& dir)
{
    std::size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = writerOf(it->path().filename().string());
        std::error_code typeError;
        if (!pid || *pid == ::getpid() || *pid <= 0 || !it->is_regular_file(typeError)) {
            continue;
        }
        if (::kill(*pid, 0) == 0 || errno != ESRCH) {
            continue; // its writer may be at work on it
        }
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError)) {
            ++removed;
        }
    }
    return removed;
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file,
                                               std::string& error)
{
    std::filesystem::path aside;
    std::error_code ec;
    for (unsigned n = 1;; ++n) {
        aside = file;
        aside += ".broken-" + std::to_string(n);
        if (!std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) {
            break;
        }
    }
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    return aside;
}

std::string errorText(int error)
{
    return std::strerror(error);
}

void printWarning(const std::string& line)
{
    std::cerr.clear();
    std::cerr << line << '\n' << std::flush;
}

void OnceReporter::report(const std::string& kind, const std::string& line)
{
    if (reported_.insert(kind).second) {
        printWarning(line);
    }
}

} // namespace su
