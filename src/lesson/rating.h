#pragma once

// How a finished lesson of twelve questions is rated: a percentage, one of six bands,
// the band's encouragement and the number of stars shown.

#include <cstdint>
#include <string_view>

namespace su {

struct Rating {
    std::int32_t percentage;
    int band;
    std::string_view message;
    int starLevel;
};

inline constexpr int kQuestionsPerLesson = 12;

Rating rateEffectiveness(std::int32_t correct);

// The band, 1 to 6, that a percentage falls in.
int ratingBandFor(std::int32_t percentage);

} // namespace su
