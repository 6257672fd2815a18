#pragma once

// The reading quiz: the lesson's four pictures one at a time, in a shuffled order, each
// to be matched with its written statement.

#include <array>
#include <functional>
#include <vector>

namespace su {

// The picture for which statement button k (1 to 4) is the right answer: the first
// button carries picture 2's statement and the second picture 1's.
inline constexpr int kReadingWaitMs = 1000;

inline constexpr std::array<int, 4> kReadingAnswerKey = {2, 1, 3, 4};

// The order of the pictures on the four screens. Each draw takes the element at
// round(r * (length - 1)) of what is left, halves going up; the odds this gives
// (pictures 2 and 3 first twice as often as 1 and 4) are part of the quiz's design.
std::vector<int> shuffleReadingPictures(const std::function<double()>& nextUnit);

} // namespace su
