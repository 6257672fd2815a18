/*
 * Sets every step on each call: done 5 shows steps 1 to 5 and hides 6 to 16.
 */
#include "course/lesson_steps.h"

#include <string>

namespace su {

void showLessonSteps(CourseContext& context, int done)
{
    for (int step = 1; step <= kLessonSteps; ++step) {
        context.setVisible("lessonProgress.step" + std::to_string(step), step <= done);
    }
}

} // namespace su
