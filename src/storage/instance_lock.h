#pragma once

// One copy of the app at a time on a data folder. Two copies would each keep the lesson
// store in memory and write it whole, so the later one's save silently undoes the other's
// choices; the second copy finds the folder held and leaves instead.

#include <filesystem>
#include <string>

namespace su {

// The exit status of a copy that leaves because another holds its data folder.
inline constexpr int kAlreadyOpenExitCode = 4;

class DataDirLock {
public:
    enum class State {
        held,        // this copy holds the folder
        heldByOther, // another running copy does
        // The lock file is something no copy could lock (a symbolic link, a folder, a file
        // that cannot be opened): it counts as held, since another copy may be running.
        blocked,
        unavailable, // the folder cannot be locked (read-only, missing): the app runs anyway
    };

    // Takes the lock, creating the folder if it is missing. The lock goes with the process,
    // however it ends, and is not passed on to programs the app starts.
    explicit DataDirLock(const std::filesystem::path& dir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    [[nodiscard]] State state() const { return state_; }
    // Whether another copy holds the folder, or may: this copy should not run.
    [[nodiscard]] bool refused() const
    {
        return state_ == State::heldByOther || state_ == State::blocked;
    }
    // For a refused lock, the message for the learner: what holds the folder, and for a
    // blocked one what to remove.
    [[nodiscard]] std::string refusal() const;

    static constexpr const char* kFileName = ".lock";

private:
    std::filesystem::path dir_;
    std::string blockedBy_; // what the lock file is, when blocked
    int fd_ = -1;
    State state_ = State::unavailable;
};

} // namespace su
