#pragma once

// The app's own files in its storage directory: one score file per lesson and one file
// per "don't show this again" setting, whose names and plain-text form are the phone
// app's, so a progress directory carried over from it reads the same; and the review
// schedule, in a file of this app's own (storage/review_file.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "storage/review_file.h"

namespace su {

class ProgressFiles {
public:
    // Told, when given, how each write ended; the app itself carries on either way.
    using WriteObserver = std::function<void(const std::string& fileName, bool ok)>;

    // The unit has `lessonCount` lessons, each with its score file.
    ProgressFiles(StorageDir& storage, int lessonCount, WriteObserver onWritten = {});

    static std::string scoreFileName(const std::string& lesson);
    static std::string settingFileName(const std::string& settingName);
    // Every file the app owns for a unit of `lessonCount` lessons, in the order a reset
    // deletes them.
    static std::vector<std::string> ownedFileNames(int lessonCount);

    // Stored as "correct|wrong|skipped".
    void saveScoreFile(const std::string& lesson, std::int32_t correct, std::int32_t wrong,
                       std::int32_t skipped);
    // The file as stored, or "" when there is none.
    [[nodiscard]] std::string readScoreFile(const std::string& lesson) const;

    void saveSetting(const std::string& settingName, const std::string& settingValue);
    [[nodiscard]] std::string readSetting(const std::string& settingName) const;

    // The review schedule and streak. A damaged file is set aside and reads as an empty
    // record, with `notice` telling the learner so.
    [[nodiscard]] ReviewRecord readReviewFile(std::string& notice);
    void saveReviewFile(const ReviewRecord& record);

    // Forgets all scores and settings, and the review schedule, at once.
    void resetApp();

private:
    void write(const std::string& fileName, std::string content);
    [[nodiscard]] std::string readOrEmpty(const std::string& fileName) const;

    StorageDir& storage_;
    int lessonCount_;
    WriteObserver onWritten_;
    bool reviewKeptOffDisk_ = false; // a damaged review file that could not be set aside
};

} // namespace su
