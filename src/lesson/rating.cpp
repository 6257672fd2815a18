/*
 * Turns a count of right answers into a rating: the count becomes a whole percentage, the
 * percentage picks a band, and the band picks the message and stars from a table. No state is kept
 * between calls, so the same count gives the same rating.
 */
#include "lesson/rating.h"

#include <cmath>
#include <limits>

namespace su {
namespace {

struct Band {
    std::string_view message;
    int starLevel;
};

// Indexed by band minus 1, so the order must match the numbers ratingBandFor returns. Bands 2 and
// 3 both show two stars.
constexpr Band kBands[] = {
    {"You need to practice more. You must repeat this lesson. I'm here for you and I will not "
     "go away unless you delete me. Cheer up! It's game time again!",
     1},
    {"Obviously, you can do better than this. Try harder this time. The most important thing "
     "is to keep on learning.",
     2},
    {"Obviously, you can do better than this. Practice, practice, practice! Remember, no pain "
     "no gain.",
     2},
    {"You are about to master it completely. Practice, practice, practice! Remember, no pain "
     "no gain.",
     3},
    {"Practice makes perfect. Good rating. Let's keep on having fun!", 4},
    {"Perfect! Excellent rating. Let's keep on having fun!", 5},
};

// Counts far outside a lesson cannot come from play, but they must not overflow either.
std::int32_t truncatedPercentage(std::int32_t correct)
{
    // The fraction is dropped, not rounded: 7 of 12 gives 58.33 and so 58.
    const double p = std::trunc(correct / static_cast<double>(kQuestionsPerLesson) * 100.0);
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    // Casting a double beyond the int32 range is undefined, so both ends are clamped before the
    // cast.
    if (p >= kMax) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (p <= kMin) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(p);
}

} // namespace

// Anything outside the ordinary ranges, negatives included, lands in the top band, as it
// always has in this app.
int ratingBandFor(std::int32_t percentage)
{
    if (percentage >= 0 && percentage < 25) {
        return 1;
    }
    if (percentage >= 25 && percentage < 50) {
        return 2;
    }
    if (percentage >= 50 && percentage < 75) {
        return 3;
    }
    if (percentage >= 75 && percentage < 85) {
        return 4;
    }
    if (percentage >= 85 && percentage < 99) {
        return 5;
    }
    // Twelve right gives 100 and comes here; eleven gives 91 and stays in band 5.
    return 6;
}

Rating rateEffectiveness(std::int32_t correct)
{
    const std::int32_t percentage = truncatedPercentage(correct);
    const int band = ratingBandFor(percentage);
    const Band& b = kBands[band - 1];
    return Rating{percentage, band, b.message, b.starLevel};
}

} // namespace su
