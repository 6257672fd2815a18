#pragma once

// The app's private storage directory on the desktop: a plain directory whose files are
// replaced whole and atomically, so progress is never half-written.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "storage/atomic_file.h"

namespace su {

class DirectoryStorage : public StorageDir {
public:
    // Creates the directory when it is missing; when that fails the app still runs and
    // keeps its progress for this run only.
    DirectoryStorage(std::filesystem::path dir, Scheduler& scheduler);

    [[nodiscard]] bool exists(const std::string& name) const override;
    [[nodiscard]] std::optional<std::string> read(const std::string& name) const override;
    // Returns whether a file was deleted.
    bool remove(const std::string& name) override;
    std::optional<std::string> setAside(const std::string& name, std::string& error) override;
    // The write itself happens before this returns; only the closed notification waits
    // for the event thread, as it did on the phone.
    void writeAsync(const std::string& name, std::string content,
                    std::function<void(bool ok)> onClosed) override;
    [[nodiscard]] std::string pathOf(const std::string& name) const override;

    [[nodiscard]] const std::filesystem::path& directory() const { return dir_; }
    // The writes and deletions of this run that did not reach the disk, by file name; a
    // deletion has no content.
    [[nodiscard]] const std::map<std::string, std::optional<std::string>>& unsaved() const
    {
        return unsaved_;
    }

private:
    [[nodiscard]] bool writeNow(const std::string& name, const std::string& content);

    std::filesystem::path dir_;
    // What the run wrote or deleted but could not get onto the disk (a full disk, a
    // read-only directory). Reads see it for the rest of the run, so the learner's
    // progress holds until the app ends; nothing means deleted.
    std::map<std::string, std::optional<std::string>> unsaved_;
    Scheduler& scheduler_;
    mutable OnceReporter reporter_;
};

} // namespace su
