/*
 * Checks how a count of right answers out of twelve becomes a percentage, a band from 1 to 6, a
 * star level and a message. One table runs through rateEffectiveness and compares the four
 * results; a second feeds percentages straight to ratingBandFor, to reach limits that no count out
 * of twelve lands on. The rest pins down the arithmetic: truncation toward zero, and saturation at
 * the ends of the 32-bit range.
 */
#include <cstdint>
#include <limits>
#include <string_view>

#include <gtest/gtest.h>

#include "lesson/rating.h"

namespace su {
namespace {

// One row of the table: percentage is correct * 100 / 12 with the fraction cut off, so 5 gives 500
// / 12 = 41.
struct LessonResult {
    std::int32_t correct;
    std::int32_t percentage;
    int band;
};

// Every score a lesson of twelve can end with, plus the odd counts around it.
constexpr LessonResult kResults[] = {
    {0, 0, 1},    {1, 8, 1},    {2, 16, 1},  {3, 25, 2},     {4, 33, 2},  {5, 41, 2},
    {6, 50, 3},   {7, 58, 3},   {8, 66, 3},  {9, 75, 4},     {10, 83, 4}, {11, 91, 5},
    {12, 100, 6}, {13, 108, 6}, {-1, -8, 6}, {-12, -100, 6},
};

// Indexed by band, so slot 0 is only filler. Bands 2 and 3 share two stars, which is why stars
// cannot stand in for the band.
constexpr int kStarsByBand[] = {0, 1, 2, 2, 3, 4, 5};

// The app's own texts, byte for byte.
constexpr std::string_view kMessagesByBand[] = {
    "",
    "You need to practice more. You must repeat this lesson. I'm here for you and I will not go "
    "away unless you delete me. Cheer up! It's game time again!",
    "Obviously, you can do better than this. Try harder this time. The most important thing is "
    "to keep on learning.",
    "Obviously, you can do better than this. Practice, practice, practice! Remember, no pain no "
    "gain.",
    "You are about to master it completely. Practice, practice, practice! Remember, no pain no "
    "gain.",
    "Practice makes perfect. Good rating. Let's keep on having fun!",
    "Perfect! Excellent rating. Let's keep on having fun!",
};

TEST(Rating, EveryScoreOfALessonGetsItsPercentageBandStarsAndMessage)
{
    for (const auto& r : kResults) {
        SCOPED_TRACE(r.correct);
        const Rating rating = rateEffectiveness(r.correct);
        EXPECT_EQ(rating.percentage, r.percentage);
        EXPECT_EQ(rating.band, r.band);
        EXPECT_EQ(rating.starLevel, kStarsByBand[r.band]);
        EXPECT_EQ(rating.message, kMessagesByBand[r.band]);
    }
}

TEST(Rating, BandLimitsAreHalfOpen)
{
    struct Case {
        std::int32_t percentage;
        int band;
    };
    // Limits come in pairs, the last value of one band and the first of the next: 84 is still 4,
    // 85 is already 5. Negative values and those past 100 land in band 6.
    constexpr Case cases[] = {
        {0, 1},
        {24, 1},
        {25, 2},
        {49, 2},
        {50, 3},
        {74, 3},
        {75, 4},
        {84, 4},
        {85, 5},
        {98, 5},
        {99, 6},
        {100, 6},
        {-1, 6},
        {std::numeric_limits<std::int32_t>::min(), 6},
        {std::numeric_limits<std::int32_t>::max(), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percentage);
        EXPECT_EQ(ratingBandFor(c.percentage), c.band);
    }
}

TEST(Rating, PercentageTruncatesTowardZero)
{
    // 11/12 is 91.67 and -1/12 is -8.33: rounding would give 92 and -8, flooring 91 and -9.
    EXPECT_EQ(rateEffectiveness(11).percentage, 91);
    EXPECT_EQ(rateEffectiveness(-1).percentage, -8);
    EXPECT_EQ(rateEffectiveness(-11).percentage, -91);
}

TEST(Rating, ExtremeCountsSaturateIntoTheTopBand)
{
    const Rating most = rateEffectiveness(std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(most.percentage, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(most.band, 6);
    EXPECT_EQ(most.starLevel, 5);

    const Rating least = rateEffectiveness(std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(least.percentage, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(least.band, 6);
    EXPECT_EQ(least.starLevel, 5);

    // Just past the point where the percentage itself no longer fits.
    EXPECT_EQ(rateEffectiveness(257698038).percentage, std::numeric_limits<std::int32_t>::max());
    // 257698037 * 100 / 12 is 2147483641.67, which still fits; one more answer gives 2147483650,
    // three past the 32-bit maximum.
    EXPECT_EQ(rateEffectiveness(257698037).percentage, 2147483641);
}

} // namespace
} // namespace su
