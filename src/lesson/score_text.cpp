#include "lesson/score_text.h"

#include "content/catalogue.h"

namespace su {

std::vector<std::string> splitScoreText(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const auto bar = text.find('|', from);
        if (bar == std::string::npos) {
            fields.push_back(text.substr(from));
            return fields;
        }
        fields.push_back(text.substr(from, bar - from));
        from = bar + 1;
    }
}

std::int32_t scoreFieldToInt(const std::string& field)
{
    return storeToInt(StoreValue{field});
}

int restoredSelection(const std::optional<StoreValue>& stored, int lessonCount)
{
    if (!storeTruthy(stored)) {
        return 1;
    }
    const double n = storeToNumber(*stored);
    for (int k = 1; k < lessonCount; ++k) {
        if (n == k) {
            return k;
        }
    }
    return lessonCount;
}

std::string tilePath(int n, std::string_view part)
{
    return "part" + std::to_string(n) + "." + std::string(part);
}

} // namespace su
