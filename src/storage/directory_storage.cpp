/*
 * Keeps named files in one directory, with a map in memory that stands in for the disk where a
 * write or deletion failed. Reads consult that map before the directory, so the run sees its
 * latest state even when the disk lags behind. A write or deletion that gets through settles its
 * own map entry first, then retries the others and calls the saved callback. Failures are counted
 * and described for the caller, while repeated messages of one kind are printed once.
 */
#include "storage/directory_storage.h"

#include <cstdio>
#include <iterator>
#include <system_error>

#include "runtime/scheduler.h"

namespace su {
namespace {

// Names come from the app itself; anything that would reach outside the directory is
// refused rather than trusted.
bool isPlainName(const std::string& name)
{
    // A NUL is refused because the system calls take C strings: the path would be cut short there
    // and name another file.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

DirectoryStorage::DirectoryStorage(std::filesystem::path dir, Scheduler& scheduler)
    : dir_(std::move(dir)), scheduler_(scheduler)
{
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        reporter_.report("create", "spanish-unit1: cannot create the progress directory " +
                                       dir_.string() + ": " + ec.message() +
                                       " (progress is kept for this run only)");
        return;
    }
    // A copy of the app killed in the middle of a write leaves its temporary file behind.
    removeStaleTemporaries(dir_);
}

bool DirectoryStorage::exists(const std::string& name) const
{
    if (!isPlainName(name)) {
        return false;
    }
    // An entry without content is a deletion still to be done, so the name counts as gone even if
    // its file is on the disk.
    if (const auto it = unsaved_.find(name); it != unsaved_.end()) {
        return it->second.has_value();
    }
    std::error_code ec;
    // True for anything at that path, a directory included, which read would then ignore. An error
    // while looking counts as not there.
    return std::filesystem::exists(dir_ / name, ec);
}

std::optional<std::string> DirectoryStorage::read(const std::string& name) const
{
    if (!isPlainName(name)) {
        return std::nullopt;
    }
    if (const auto it = unsaved_.find(name); it != unsaved_.end()) {
        return it->second;
    }
    ReadResult r = readSmallFile(dir_ / name);
    switch (r.status) {
    case ReadStatus::ok:
        return std::move(r.bytes);
    case ReadStatus::absent:
        break;
    case ReadStatus::notRegular:
        reporter_.report("read not regular",
                         "spanish-unit1: ignoring " + pathOf(name) + ": it is not a regular file");
        break;
    case ReadStatus::tooLarge:
        // The figure in the text is fixed, so it must change together with kMaxStoredFileBytes,
        // the limit used here: 65536 bytes are still read, 65537 are not.
        reporter_.report("read too large",
                         "spanish-unit1: ignoring " + pathOf(name) + ": it is larger than 64 KiB");
        break;
    case ReadStatus::unreadable:
        reporter_.report("read " + errorText(r.error), "spanish-unit1: cannot read progress in " +
                                                           dir_.string() + ": " +
                                                           errorText(r.error));
        break;
    }
    return std::nullopt;
}

bool DirectoryStorage::remove(const std::string& name)
{
    if (!isPlainName(name)) {
        return false;
    }
    const auto kept = unsaved_.find(name);
    // Taken before the entry is erased below, which invalidates `kept`.
    const bool inMemory = kept != unsaved_.end() && kept->second.has_value();
    std::error_code ec;
    const bool removed = std::filesystem::remove(dir_ / name, ec);
    if (ec) {
        reporter_.report("remove " + ec.message(),
                         "spanish-unit1: cannot delete progress in " + dir_.string() + ": " +
                             ec.message() +
                             " (it is forgotten in memory, and deleted once the folder can be "
                             "written again)");
        // From here on reads find the name gone, hence the true result; the deletion itself is
        // left to retryUnsaved.
        unsaved_[name] = std::nullopt;
        failed(ec.message());
        return true;
    }
    // Must come before saved(), whose retry would otherwise write the deleted content back to the
    // disk.
    if (kept != unsaved_.end()) {
        unsaved_.erase(kept);
    }
    saved();
    // Content that was held only in memory counts as deleted too, though the disk had no file to
    // remove.
    return removed || inMemory;
}

std::optional<std::string> DirectoryStorage::setAside(const std::string& name, std::string& error)
{
    if (!isPlainName(name)) {
        error = "not a plain file name";
        return std::nullopt;
    }
    // A kept entry would hide the move, since reads look there first. It is dropped even when the
    // move then fails.
    unsaved_.erase(name);
    const auto aside = moveAside(dir_ / name, error);
    if (!aside) {
        return std::nullopt;
    }
    return aside->filename().string();
}

bool DirectoryStorage::writeNow(const std::string& name, const std::string& content)
{
    if (!isPlainName(name)) {
        reporter_.report("name", "spanish-unit1: refusing to write \"" + name + "\" in " +
                                     dir_.string() + ": not a plain file name");
        return false;
    }
    // A folder deleted while the app runs is made again, as the lesson store does.
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    const WriteResult r = writeFileAtomically(dir_ / name, content);
    if (!r.ok) {
        unsaved_[name] = content;
        reporter_.report("write " + errorText(r.error),
                         "spanish-unit1: cannot write progress in " + dir_.string() + ": " +
                             errorText(r.error) +
                             " (progress is kept in memory, and saved once the folder can be "
                             "written again)");
        failed(errorText(r.error));
        return false;
    }
    // Older content kept from a failed write has to go before saved(), or the retry would put it
    // over the file just written.
    unsaved_.erase(name);
    saved();
    if (r.error != 0) {
        reporter_.report("sync " + errorText(r.error),
                         "spanish-unit1: cannot sync the progress directory " + dir_.string() +
                             ": " + errorText(r.error) +
                             " (progress may not survive a power failure)");
    }
    return true;
}

void DirectoryStorage::failed(const std::string& reason)
{
    ++failures_;
    problem_ = "cannot save progress in " + dir_.string() + ": " + reason;
}

void DirectoryStorage::saved()
{
    retryUnsaved();
    if (onSaved_) {
        onSaved_();
    }
}

void DirectoryStorage::retryUnsaved()
{
    for (auto it = unsaved_.begin(); it != unsaved_.end();) {
        bool done = false;
        // Writes directly rather than through writeNow, which would change the map during this
        // loop and call back into this method. A failed retry therefore leaves the failure count
        // alone.
        if (it->second) {
            done = writeFileAtomically(dir_ / it->first, *it->second).ok;
        } else {
            std::error_code ec;
            std::filesystem::remove(dir_ / it->first, ec);
            // Removing a file that is already absent sets no error, so that deletion is settled as
            // well.
            done = !ec;
        }
        it = done ? unsaved_.erase(it) : std::next(it);
    }
    // With two entries kept and one written, the problem stays; it clears when the last one is
    // settled.
    if (unsaved_.empty() && problem_) {
        problem_.reset();
        std::fprintf(stderr, "spanish-unit1: progress in %s is saved again\n", dir_.c_str());
    }
}

void DirectoryStorage::writeAsync(const std::string& name, std::string content,
                                  std::function<void(bool ok)> onClosed)
{
    const bool ok = writeNow(name, content);
    // The task holds the result and the callback but not this object, and a failed write is
    // reported through it too, with false.
    scheduler_.post([ok, onClosed = std::move(onClosed)] {
        if (onClosed) {
            onClosed(ok);
        }
    });
}

std::string DirectoryStorage::pathOf(const std::string& name) const
{
    return (dir_ / name).string();
}

} // namespace su
