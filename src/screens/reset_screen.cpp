#include "shell/course_timeline.h"

namespace su {

void CourseTimeline::resetEntry()
{
    wireSecondaryScreen("handleOnKeyDownReset");
    onClick("yesResetButton", "yesResetButtonClick", [this] { yesResetButtonClick(); });
    onClick("noResetButton", "noResetButtonClick", [this] { noResetButtonClick(); });
}

void CourseTimeline::yesResetButtonClick()
{
    // The deletion ends before the jump, so the menu's entry already finds the files gone.
    resetApp();
    timeline_.gotoAndStop(kMainMenuFrame);
}

void CourseTimeline::noResetButtonClick()
{
    timeline_.gotoAndStop(kMainMenuFrame);
}

} // namespace su
