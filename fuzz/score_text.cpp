// The main menu's reading of a score file and of the stored selection, on any bytes: the
// fields put back together give the text again (without a byte-order mark or a line end), every
// field rates into one of the six bands, and every stored selection picks one of the unit's tiles.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "content/catalogue.h"
#include "lesson/rating.h"
#include "lesson/score_text.h"

namespace {

void mustHold(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// A unit has 1 to 8 lessons, one tile each; the input's first byte picks how many.
int lessonsOf(const std::uint8_t* data, std::size_t size)
{
    return size == 0 ? 5 : 1 + data[0] % su::kMaxLessons;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto fields = su::splitScoreText(text);
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        joined += (i == 0 ? "" : "|") + fields[i];
    }
    // A byte-order mark before the counts and a line end after them are no part of them.
    std::string_view counts = text;
    if (counts.starts_with("\xEF\xBB\xBF")) {
        counts.remove_prefix(3);
    }
    if (counts.ends_with("\r\n")) {
        counts.remove_suffix(2);
    } else if (counts.ends_with('\n')) {
        counts.remove_suffix(1);
    }
    mustHold(joined == counts);
    mustHold(fields.size() ==
             static_cast<std::size_t>(std::count(counts.begin(), counts.end(), '|')) + 1);

    for (const auto& field : fields) {
        const su::Rating rating = su::rateEffectiveness(su::scoreFieldToInt(field));
        mustHold(rating.band >= 1 && rating.band <= 6);
        mustHold(rating.starLevel >= 1 && rating.starLevel <= 5);
        mustHold(rating.band == su::ratingBandFor(rating.percentage));
        mustHold(!rating.message.empty());
    }

    const int lessons = lessonsOf(data, size);
    const auto isTile = [lessons](int n) { return n >= 1 && n <= lessons; };
    mustHold(isTile(su::restoredSelection(su::StoreValue{text}, lessons)));
    mustHold(isTile(su::restoredSelection(su::StoreValue{size % 2 == 0}, lessons)));
    if (size >= sizeof(double)) {
        double number = 0;
        std::memcpy(&number, data, sizeof number);
        mustHold(isTile(su::restoredSelection(su::StoreValue{number}, lessons)));
    }
    mustHold(su::restoredSelection(std::nullopt, lessons) == 1);
    return 0;
}
