#include "storage/instance_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace su {

DataDirLock::DataDirLock(const std::filesystem::path& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    fd_ = ::open((dir / kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::held;
        return;
    }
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

} // namespace su
