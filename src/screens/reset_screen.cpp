#include "screens/reset_screen.h"

#include "course/controls.h"
#include "course/frames.h"

namespace su {

void ResetScreen::enter(const ScreenPlace& /*at*/)
{
    navigation_.wireSecondaryScreen("handleOnKeyDownReset");
    static constexpr Control<ResetScreen> kControls[] = {
        {"yesResetButton", "yesResetButtonClick", &ResetScreen::yesResetButtonClick},
        {"noResetButton", "noResetButtonClick", &ResetScreen::noResetButtonClick},
    };
    wireControls(context_, *this, kControls);
}

void ResetScreen::yesResetButtonClick()
{
    // The deletion ends before the jump, so the menu's entry already finds the files gone.
    context_.resetApp();
    context_.timeline().gotoAndStop(kMainMenuFrame);
}

void ResetScreen::noResetButtonClick()
{
    context_.timeline().gotoAndStop(kMainMenuFrame);
}

} // namespace su
