#include "storage/progress_files.h"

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
    return kPrefix + std::string("setting-") + settingName + ".txt";
}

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

void ProgressFiles::resetApp()
{
    for (const auto& name : ownedFileNames(lessonCount_)) {
        if (storage_.exists(name)) {
            storage_.remove(name);
        }
    }
}

void ProgressFiles::write(const std::string& fileName, std::string content)
{
    std::function<void(bool)> onClosed;
    if (onWritten_) {
        onClosed = [observer = onWritten_, fileName](bool ok) { observer(fileName, ok); };
    }
    storage_.writeAsync(fileName, std::move(content), std::move(onClosed));
}

std::string ProgressFiles::readOrEmpty(const std::string& fileName) const
{
    return storage_.read(fileName).value_or("");
}

} // namespace su
