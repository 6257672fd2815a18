/*
 * Maps lessons, settings and the review schedule to file names and passes their text to and from a
 * StorageDir. Saves go through write(), which queues them and reports the outcome to the observer
 * if there is one. Scores and settings are returned as raw text, while the review file is decoded
 * here. Call readReviewFile before the first saveReviewFile: only the read finds a damaged file
 * that cannot be moved, and sets the flag that stops saves from replacing it.
 */
#include "storage/progress_files.h"

#include "storage/atomic_file.h"

namespace su {
namespace {

constexpr const char* kPrefix = "dataqvt-001-";
constexpr const char* kSettings[] = {"HideInfo1", "HideInfo2", "HideInfo3", "HideInfo4"};

} // namespace

ProgressFiles::ProgressFiles(StorageDir& storage, int lessonCount, WriteObserver onWritten)
    : storage_(storage), lessonCount_(lessonCount), onWritten_(std::move(onWritten))
{
}

std::string ProgressFiles::scoreFileName(const std::string& lesson)
{
    return kPrefix + lesson + ".txt";
}

std::string ProgressFiles::settingFileName(const std::string& settingName)
{
    // The std::string is needed because two character pointers cannot be joined with +.
    return kPrefix + std::string("setting-") + settingName + ".txt";
}

// For two lessons this gives dataqvt-001-l1.txt, dataqvt-001-l2.txt, then the setting files; a
// count of zero gives the setting files alone. The review file is not in the list, so resetApp
// removes it separately.
std::vector<std::string> ProgressFiles::ownedFileNames(int lessonCount)
{
    std::vector<std::string> names;
    // Lesson n's score is "l<n>", as the score files have always been named.
    for (int n = 1; n <= lessonCount; ++n) {
        names.push_back(scoreFileName("l" + std::to_string(n)));
    }
    for (const char* setting : kSettings) {
        names.push_back(settingFileName(setting));
    }
    return names;
}

// Counts of 12, 3 and 0 are stored as "12|3|0".
void ProgressFiles::saveScoreFile(const std::string& lesson, std::int32_t correct,
                                  std::int32_t wrong, std::int32_t skipped)
{
    write(scoreFileName(lesson),
          std::to_string(correct) + "|" + std::to_string(wrong) + "|" + std::to_string(skipped));
}

std::string ProgressFiles::readScoreFile(const std::string& lesson) const
{
    return readOrEmpty(scoreFileName(lesson));
}

void ProgressFiles::saveSetting(const std::string& settingName, const std::string& settingValue)
{
    write(settingFileName(settingName), settingValue);
}

std::string ProgressFiles::readSetting(const std::string& settingName) const
{
    return readOrEmpty(settingFileName(settingName));
}

ReviewRecord ProgressFiles::readReviewFile(std::string& notice)
{
    const auto text = storage_.read(kReviewFileName);
    // No file yet is not damage: the record is empty and the notice is left as the caller passed
    // it.
    if (!text) {
        return {};
    }
    std::string why;
    if (auto record = decodeReviewRecord(*text, why)) {
        return std::move(*record);
    }
    std::string error;
    std::string detail;
    if (const auto aside = storage_.setAside(kReviewFileName, error)) {
        detail = "set aside as " + *aside;
        notice = "The review schedule was damaged; it was set aside and review starts afresh";
    } else {
        // Writing over it would lose it: this run's review is kept in memory only.
        reviewKeptOffDisk_ = true;
        detail = "it could not be set aside (" + error +
                 "), so this run's review is kept in "
                 "memory only";
        notice = "The review schedule is damaged; review starts afresh for this run only";
    }
    printWarning("spanish-unit1: " + storage_.pathOf(kReviewFileName) + " is damaged (" + why +
                 "); " + detail + ", and review starts afresh");
    return {};
}

void ProgressFiles::saveReviewFile(const ReviewRecord& record)
{
    if (reviewKeptOffDisk_) {
        return;
    }
    write(kReviewFileName, encodeReviewRecord(record));
}

void ProgressFiles::resetApp()
{
    for (const auto& name : ownedFileNames(lessonCount_)) {
        if (storage_.exists(name)) {
            storage_.remove(name);
        }
    }
    if (storage_.exists(kReviewFileName)) {
        storage_.remove(kReviewFileName);
    }
    reviewKeptOffDisk_ = false;
}

void ProgressFiles::write(const std::string& fileName, std::string content)
{
    std::function<void(bool)> onClosed;
    if (onWritten_) {
        // The observer and the name are copied into the callback, so it needs neither this object
        // nor the caller's string when the write ends.
        onClosed = [observer = onWritten_, fileName](bool ok) { observer(fileName, ok); };
    }
    storage_.writeAsync(fileName, std::move(content), std::move(onClosed));
}

std::string ProgressFiles::readOrEmpty(const std::string& fileName) const
{
    return storage_.read(fileName).value_or("");
}

} // namespace su
