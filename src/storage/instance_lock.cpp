/*
 * Decides, once and at construction, whether this process may use a data folder, by taking an
 * exclusive flock on a file in it without waiting. The descriptor stays open for the object's
 * life, since closing it gives the lock up; in every state but held, fd_ ends at -1. The early
 * return leaves state_ at its initial unavailable. refusal() is meant for refused states only: any
 * state but blocked gets the already-open text.
 */
#include "storage/instance_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace su {

DataDirLock::DataDirLock(const std::filesystem::path& dir) : dir_(dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const auto file = dir / kFileName;
    // O_NOFOLLOW makes a symbolic link fail to open, so it is reported as blocked below instead of
    // its target being locked.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
        // A lock file that may not be written can still be locked.
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd_ < 0) {
        // Kept first because lstat may overwrite errno before the message is built.
        const int why = errno;
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) {
            return; // no lock file, and none can be made: a read-only or missing folder
        }
        if (S_ISLNK(st.st_mode)) {
            blockedBy_ = "is a symbolic link";
        } else if (S_ISDIR(st.st_mode)) {
            blockedBy_ = "is a folder";
        } else if (!S_ISREG(st.st_mode)) {
            blockedBy_ = "is not a plain file";
        } else {
            blockedBy_ = std::string("cannot be opened (") + std::strerror(why) + ")";
        }
        state_ = State::blocked;
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A device or a pipe under the name: nothing another copy could lock.
        blockedBy_ = "is not a plain file";
        state_ = State::blocked;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::held;
        return;
    }
    // errno is read before close, which may change it.
    state_ = errno == EWOULDBLOCK ? State::heldByOther : State::unavailable;
    ::close(fd_);
    fd_ = -1;
}

DataDirLock::~DataDirLock()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string DataDirLock::refusal() const
{
    if (state_ == State::blocked) {
        const auto file = dir_ / kFileName;
        return "cannot tell whether Spanish Unit 1 is already open on " + dir_.string() + ": " +
               file.string() + " " + blockedBy_ + "; remove it (rm -r '" + file.string() +
               "') and start again";
    }
    return "Spanish Unit 1 is already open on " + dir_.string() +
           "; this copy closes so that the two do not undo each other's progress";
}

} // namespace su
