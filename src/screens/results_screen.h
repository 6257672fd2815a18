#pragma once

// The results screen that ends every lesson: the counts of right, wrong and skipped
// answers, the effectiveness percentage and its message; the lesson's score is saved on
// entry. Repeat plays the lesson again, Next lesson moves on.

#include <cstdint>
#include <string>

#include "course/course_context.h"
#include "course/lesson_progress.h"

namespace su {

class ResultsScreen {
public:
    // What the screen showed and saved, under the names the drive protocol reports.
    struct Shown {
        std::int32_t lastRight = 0;  // tempIntValue
        std::int32_t correct = 0;    // correctScore
        std::int32_t wrong = 0;      // wrongScore
        std::int32_t skipped = 0;    // skipScore
        std::int32_t percentage = 0; // affectPerc
        std::string message;         // messagePerc
    };

    ResultsScreen(CourseContext& context, LessonProgress& lesson)
        : context_(context), lesson_(lesson)
    {
    }

    void entry(int lesson);
    [[nodiscard]] const Shown& shown() const { return shown_; }

private:
    void showCounts();
    void repeatLessonButtonOutClick();
    void nextLessonButtonClick();

    CourseContext& context_;
    LessonProgress& lesson_;
    Shown shown_;
};

} // namespace su
