#include "screens/listen_screen.h"

#include "course/controls.h"
#include "lesson/listen_and_read.h"

namespace su {

void ListenScreen::entry(int lesson, int k)
{
    const auto& phrase = context_.content().catalogue.phrase(lesson, k);
    if (k == 1) {
        // The first screen sets up the whole lesson: its overlay, the keys, Home and Next
        // serve every later screen that shows them.
        overlays_.listenStageOverlay();
        navigation_.removeOptionsMenuHandler();
        navigation_.addBackHandler("handleOnKeyDown");
        navigation_.wireHomeButton();
        static constexpr Control<ListenScreen> kNext[] = {
            {"nextButton", "nextButtonOutClick", &ListenScreen::nextButtonOutClick,
             "nextButtonOutOver", "nextButtonOut"},
        };
        wireControls(context_, *this, kNext);
        phrase_.armRepeat();
        phrase_.startDelayedPlay(phrase.sound);
        return;
    }
    if (k == 4) {
        static constexpr Control<ListenScreen> kNextToQuiz[] = {
            {"nextToButton", "nextToButtonOutClick", &ListenScreen::nextToButtonOutClick,
             "nextToButtonOutOver", "nextToButtonOut"},
        };
        wireControls(context_, *this, kNextToQuiz);
    }
    phrase_.startDelayedPlay(phrase.sound);
    phrase_.armRepeat();
}

void ListenScreen::nextButtonOutClick()
{
    context_.timeline().jumpBy(kNextOffset);
}

void ListenScreen::nextToButtonOutClick()
{
    context_.timeline().jumpBy(kNextToQuizOffset);
}

} // namespace su
