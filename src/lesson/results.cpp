#include "lesson/results.h"

#include "content/catalogue.h"

namespace su {

NextLessonStep nextLessonAfter(int partSelected)
{
    if (partSelected >= 1 && partSelected < kLessonCount) {
        return {partSelected + 1, false};
    }
    return {1, partSelected == kLessonCount};
}

} // namespace su
