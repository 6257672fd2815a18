#include "lesson/results.h"

namespace su {

NextLessonStep nextLessonAfter(int partSelected)
{
    if (partSelected >= 1 && partSelected <= 4) {
        return {partSelected + 1, false};
    }
    return {1, partSelected == 5};
}

} // namespace su
