#include "screens/reset_screen.h"

#include "course/controls.h"
#include "course/frames.h"

namespace su {

void ResetScreen::enter(const ScreenPlace& /*at*/)
{
    navigation_.wireSecondaryScreen("handleOnKeyDownReset");
    static constexpr Control<ResetScreen> kControls[] = {
        {"yesResetButton", "yesResetButtonClick", &ResetScreen::forgetProgress},
        {"noResetButton", "noResetButtonClick", &ResetScreen::keepProgress},
    };
    wireControls(context_, *this, kControls);
}

void ResetScreen::forgetProgress()
{
    // The deletion ends before the jump, so the menu's entry already finds the files gone.
    context_.resetApp();
    context_.timeline().gotoAndStop(kMainMenuFrame);
}

void ResetScreen::keepProgress()
{
    context_.timeline().gotoAndStop(kMainMenuFrame);
}

} // namespace su
