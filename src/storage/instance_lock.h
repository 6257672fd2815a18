#pragma once

// One copy of the app at a time on a data folder. Two copies would each keep the lesson
// store in memory and write it whole, so the later one's save silently undoes the other's
// choices; the second copy finds the folder held and leaves instead.

#include <filesystem>

namespace su {

class DataDirLock {
public:
    enum class State {
        held,        // this copy holds the folder
        heldByOther, // another running copy does
        unavailable, // the folder cannot be locked (read-only, missing): the app runs anyway
    };

    // Takes the lock, creating the folder if it is missing. The lock goes with the process,
    // however it ends, and is not passed on to programs the app starts.
    explicit DataDirLock(const std::filesystem::path& dir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    [[nodiscard]] State state() const { return state_; }

    static constexpr const char* kFileName = ".lock";

private:
    int fd_ = -1;
    State state_ = State::unavailable;
};

} // namespace su
