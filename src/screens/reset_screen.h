#pragma once

// The reset screen: Yes deletes the scores and the instruction settings, No keeps them;
// both lead back to the main menu.

#include "course/secondary_screen.h"

namespace su {

class ResetScreen : private SecondaryScreen {
public:
    ResetScreen(CourseContext& context, Navigation& navigation)
        : SecondaryScreen(context, navigation)
    {
    }

    void entry();

private:
    void yesResetButtonClick();
    void noResetButtonClick();
};

} // namespace su
