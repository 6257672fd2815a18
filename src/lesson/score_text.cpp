#include "lesson/score_text.h"

#include <string_view>

#include "content/catalogue.h"

namespace su {

std::vector<std::string> splitScoreText(const std::string& stored)
{
    // An editor may add a UTF-8 byte-order mark at the start and a line end at the end;
    // neither is part of the counts.
    std::string_view text = stored;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    if (text.ends_with("\r\n")) {
        text.remove_suffix(2);
    } else if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const auto bar = text.find('|', from);
        if (bar == std::string_view::npos) {
            fields.emplace_back(text.substr(from));
            return fields;
        }
        fields.emplace_back(text.substr(from, bar - from));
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
