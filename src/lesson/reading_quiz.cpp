/*
 * Draws the four pictures without repeats by removing each pick from a shrinking pool.
 */
#include "lesson/reading_quiz.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace su {

std::vector<int> shuffleReadingPictures(const std::function<double()>& nextUnit)
{
    std::vector<int> pool = {1, 2, 3, 4};
    std::vector<int> order;
    while (!pool.empty()) {
        const double r = nextUnit();
        // With four left, r = 0.5 gives floor(1.5 + 0.5) = 2, which is picture 3.
        const auto index =
            static_cast<std::size_t>(std::floor(r * static_cast<double>(pool.size() - 1) + 0.5));
        const std::size_t at = std::min(index, pool.size() - 1);
        order.push_back(pool[at]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return order;
}

} // namespace su
