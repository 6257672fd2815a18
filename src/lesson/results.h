#pragma once

// The results screen that ends every lesson.

namespace su {

// The lesson that Next lesson leads to from lesson n of `lessonCount`: each but the last
// leads on, the last goes to the promotion screen and selects lesson 1, anything else
// starts lesson 1.
struct NextLessonStep {
    int selected;   // the new selected lesson
    bool promotion; // whether the jump goes to the promotion screen
};
NextLessonStep nextLessonAfter(int partSelected, int lessonCount);

} // namespace su
