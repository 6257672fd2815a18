#pragma once

// The reading quiz: the lesson's four pictures one at a time, in a shuffled order, each
// to be matched with its written statement.

#include <functional>
#include <vector>

#include "content/catalogue.h"

namespace su {

inline constexpr int kReadingWaitMs = 1000; // from a right statement to the next screen

// The order of the pictures on the four screens. Each draw takes the element at
// round(r * (length - 1)) of what is left, halves going up; the odds this gives
// (pictures 2 and 3 first twice as often as 1 and 4) are part of the quiz's design.
std::vector<int> shuffleReadingPictures(const std::function<double()>& nextUnit);

} // namespace su
