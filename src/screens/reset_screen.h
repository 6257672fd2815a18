#pragma once

// The reset screen: Yes deletes the scores and the instruction settings, No keeps them;
// both lead back to the main menu.

#include "course/course_context.h"
#include "course/navigation.h"

namespace su {

class ResetScreen {
public:
    ResetScreen(CourseContext& context, Navigation& navigation)
        : context_(context), navigation_(navigation)
    {
    }

    void entry();

private:
    void yesResetButtonClick();
    void noResetButtonClick();

    CourseContext& context_;
    Navigation& navigation_;
};

} // namespace su
