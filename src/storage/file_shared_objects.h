#pragma once

// The phone's persistent local shared objects, kept on the desktop as one small JSON file
// per store so that a curious user can read and even edit them.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "storage/atomic_file.h"

namespace su {

class FileSharedObject : public SharedObject {
public:
    // Loads the store's file; a damaged file is set aside, never deleted.
    explicit FileSharedObject(std::filesystem::path file);

    [[nodiscard]] std::optional<StoreValue> get(const std::string& key) const override;
    void set(const std::string& key, StoreValue value) override;
    bool flush() override;
    [[nodiscard]] const std::map<std::string, StoreValue>& values() const override
    {
        return values_;
    }
    [[nodiscard]] const std::map<std::string, StoreValue>& flushedValues() const override
    {
        return flushed_;
    }

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    // While the values could not be saved: what went wrong, naming the file and the reason.
    // Cleared by the next save that reaches the disk.
    [[nodiscard]] const std::optional<std::string>& saveProblem() const { return problem_; }
    [[nodiscard]] int saveFailures() const { return failures_; }
    // Called after a save reached the disk.
    void setOnSaved(std::shared_ptr<std::function<void()>> onSaved)
    {
        onSaved_ = std::move(onSaved);
    }

private:
    void load();
    void setAside(const std::string& why);

    std::filesystem::path file_;
    std::map<std::string, StoreValue> values_;
    std::map<std::string, StoreValue> flushed_;
    OnceReporter reporter_;
    bool keepOffDisk_ = false; // the file there could not be read: it is never replaced
    std::optional<std::string> problem_;
    int failures_ = 0;
    std::shared_ptr<std::function<void()>> onSaved_;
};

class FileSharedObjectStore : public SharedObjectStore {
public:
    explicit FileSharedObjectStore(std::filesystem::path dir);

    SharedObject& getLocal(const std::string& name) override;

    [[nodiscard]] std::filesystem::path fileOf(const std::string& name) const;
    // The first store that could not be saved, if any, and how many saves of all the
    // stores have failed in this run.
    [[nodiscard]] std::optional<std::string> saveProblem() const;
    [[nodiscard]] int saveFailures() const;
    // Saves again the stores whose last save failed.
    void retryFailed();
    // Called after a store's save reached the disk.
    void setOnSaved(std::function<void()> onSaved);

private:
    std::filesystem::path dir_;
    std::map<std::string, std::unique_ptr<FileSharedObject>> objects_;
    std::shared_ptr<std::function<void()>> onSaved_ = std::make_shared<std::function<void()>>();
};

// The stored form of a store's values, and back. Parsing returns nothing when the text is
// not a JSON object; values of kinds a store cannot hold are left out, and a key whose
// key or value cannot be read is left out and named in `dropped`.
std::string encodeStoreValues(const std::map<std::string, StoreValue>& values);
std::optional<std::map<std::string, StoreValue>>
decodeStoreValues(const std::string& text, std::vector<std::string>* dropped = nullptr);

// A store file may be larger than the app's other small files, and is read up to the same
// size it may be written at, so that a store that loads can always be saved again, even
// after its values were respelled in the app's own form.
inline constexpr std::size_t kMaxStoreFileBytes = 4 * kMaxStoredFileBytes;

} // namespace su
