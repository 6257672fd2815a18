#pragma once

// The reset screen: Yes deletes the scores and the instruction settings, No keeps them;
// both lead back to the main menu.

#include "course/secondary_screen.h"

namespace su {

class ResetScreen : public SecondaryScreen {
public:
    ResetScreen(CourseContext& context, Navigation& navigation)
        : SecondaryScreen(context, navigation)
    {
    }

    void enter(const ScreenPlace& at) override;

private:
    void forgetProgress();
    void keepProgress();
};

} // namespace su
