#include "lesson/results.h"

#include "content/catalogue.h"

namespace su {

// Picks the next lesson: of 5 lessons, 2 gives 3, and 5 gives 1 with promotion.
NextLessonStep nextLessonAfter(int partSelected, int lessonCount)
{
    if (partSelected >= 1 && partSelected < lessonCount) {
        return {partSelected + 1, false};
    }
    return {1, partSelected == lessonCount};
}

} // namespace su
