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
    // While some of the run's progress is kept in memory only: what went wrong, naming the
    // folder and the reason. Cleared once everything kept is on the disk again.
    [[nodiscard]] const std::optional<std::string>& saveProblem() const { return problem_; }
    // How many saves have failed in this run, so that a new failure can be told apart.
    [[nodiscard]] int saveFailures() const { return failures_; }
    // Writes again, or deletes again, everything kept in memory only; says so once all of
    // it is on the disk. Done after every write that reached the folder, and when told
    // that the folder takes writes again.
    void retryUnsaved();
    // Called after a write of this run reached the folder: other files kept in memory
    // may be saved now too.
    void setOnSaved(std::function<void()> onSaved) { onSaved_ = std::move(onSaved); }

private:
    [[nodiscard]] bool writeNow(const std::string& name, const std::string& content);
    void failed(const std::string& reason);
    void saved();

    std::filesystem::path dir_;
    // What the run wrote or deleted but could not get onto the disk (a full disk, a
    // read-only directory). Reads see it for the rest of the run, so the learner's
    // progress holds until the app ends; nothing means deleted.
    std::map<std::string, std::optional<std::string>> unsaved_;
    Scheduler& scheduler_;
    mutable OnceReporter reporter_;
    std::optional<std::string> problem_;
    int failures_ = 0;
    std::function<void()> onSaved_;
};

} // namespace su
