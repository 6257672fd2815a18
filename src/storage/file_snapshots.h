#pragma once

// The content of a fixed set of small files in one folder, read again only when the
// folder or a file has changed on disk. Drive mode reports these files in every state
// answer; opening each of them for every answer is most of the answer's cost, though they
// change only when the app or another process writes them.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/atomic_file.h"

namespace su {

class FileSnapshots {
public:
    // What the system reports of a file or folder; a write, a rename over it or a change
    // of its owner or mode changes at least one of these.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::uint32_t mode = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t ctimeNs = 0;
        bool operator==(const Identity&) const = default;
    };

    // The wall clock in nanoseconds; tests may give their own.
    using Clock = std::function<std::int64_t()>;

    FileSnapshots(std::filesystem::path dir, std::vector<std::string> names, Clock clock = {});

    // Calls `visit(name, bytes)` for each file, in the order of the names, that is a
    // regular file readable by readSmallFile now; the others are left out, as a fresh
    // read would leave them out.
    void forEachReadable(const std::function<void(const std::string&, const std::string&)>& visit);

    // How many times a file was opened and read, for tests.
    [[nodiscard]] std::uint64_t reads() const { return reads_; }

private:
    struct Entry {
        std::string name;
        std::string path;
        // Known to have no entry in the folder, as of the folder's trusted identity.
        bool absent = false;
        // The bytes were read under this identity and the identity can be trusted to
        // change with any later write.
        bool cached = false;
        Identity identity;
        std::string bytes;
    };

    [[nodiscard]] bool trustworthy(const Identity& identity, std::int64_t observedNs) const;

    std::string dirPath_;
    std::vector<Entry> entries_;
    Clock clock_;
    bool dirKnown_ = false;
    Identity dir_;
    std::uint64_t reads_ = 0;
};

} // namespace su
