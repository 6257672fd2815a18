#include "file_snapshots.h"

#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace su {

namespace {

std::int64_t nanoseconds(const struct timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileSnapshots::Identity identityOf(const struct stat& st)
{
    FileSnapshots::Identity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.mode = static_cast<std::uint32_t>(st.st_mode);
    id.mtimeNs = nanoseconds(st.st_mtim);
    id.ctimeNs = nanoseconds(st.st_ctim);
    return id;
}

std::int64_t wallClockNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace

FileSnapshots::FileSnapshots(std::filesystem::path dir, std::vector<std::string> names, Clock clock)
    : dirPath_(dir.string()), clock_(clock ? std::move(clock) : Clock(wallClockNs))
{
    entries_.reserve(names.size());
    for (auto& name : names) {
        Entry e;
        e.path = (dir / name).string();
        e.name = std::move(name);
        entries_.push_back(std::move(e));
    }
}

bool FileSnapshots::trustworthy(const Identity& identity, std::int64_t observedNs) const
{
    // The system stamps a change with a clock that advances in ticks (a few milliseconds
    // on most file systems, seconds on some), so a second change within the tick of the
    // first keeps the same stamp. An identity seen well after its stamp cannot be
    // mistaken that way: any later change gets a later stamp. Whole-second stamps tell of
    // a file system with coarse ticks.
    const std::int64_t tick = identity.ctimeNs % 1'000'000'000 == 0 ? 2'000'000'000 : 20'000'000;
    return identity.ctimeNs < observedNs - tick;
}

void FileSnapshots::forEachReadable(
    const std::function<void(const std::string&, const std::string&)>& visit)
{
    const std::int64_t observedNs = clock_();
    struct stat st {};
    bool dirSteady = false;
    if (::stat(dirPath_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        const Identity dir = identityOf(st);
        // Files appear in and leave the folder only by changing it, so while it keeps
        // a trusted identity a name known to be absent stays absent.
        dirSteady = dirKnown_ && dir == dir_;
        if (!dirSteady) {
            dir_ = dir;
            dirKnown_ = trustworthy(dir, observedNs);
            for (auto& e : entries_) {
                e.absent = false;
            }
        }
    } else {
        dirKnown_ = false;
    }
    for (auto& e : entries_) {
        if (dirSteady && e.absent) {
            continue;
        }
        if (::stat(e.path.c_str(), &st) != 0) {
            const int error = errno;
            e.cached = false;
            // A dangling link has an entry of its own and may come to point at a file
            // without the folder changing, so only a name with no entry at all is
            // remembered as absent.
            struct stat link {};
            e.absent = dirKnown_ && (error == ENOENT || error == ENOTDIR) &&
                       ::lstat(e.path.c_str(), &link) != 0 && errno == ENOENT;
            continue;
        }
        const Identity id = identityOf(st);
        if (e.cached && S_ISREG(st.st_mode) && id == e.identity) {
            visit(e.name, e.bytes);
            continue;
        }
        ++reads_;
        ReadResult r = readSmallFile(e.path);
        if (r.status != ReadStatus::ok) {
            e.cached = false;
            continue;
        }
        // A change between the look and the read leaves the bytes newer than the
        // identity, which only makes the next answer read the file again.
        e.identity = id;
        e.bytes = std::move(r.bytes);
        e.cached = S_ISREG(st.st_mode) && trustworthy(id, observedNs);
        visit(e.name, e.bytes);
    }
}

} // namespace su
