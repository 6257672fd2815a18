#include "screens/listen_screen.h"

#include "course/controls.h"
#include "course/lesson_steps.h"
#include "lesson/listen_and_read.h"

namespace su {

void ListenScreen::enter(const ScreenPlace& at)
{
    const int lesson = at.lesson;
    const int k = at.step;
    const auto& phrase = context_.content().catalogue.phrase(lesson, k);
    showLessonStep(context_, LessonStage::Listen, k);
    static constexpr Control<ListenScreen> kMeaning[] = {
        {"meaningButton", "meaningButtonClick", &ListenScreen::toggleMeaning},
    };
    wireControls(context_, *this, kMeaning);
    wireMeaningNote(context_, phrase);
    if (k == 1) {
        // The first screen sets up the whole lesson: its overlay, the keys, Home and Next
        // serve every later screen that shows them.
        overlays_.listenStageOverlay();
        navigation_.removeOptionsMenuHandler();
        navigation_.addBackHandler("handleOnKeyDown");
        navigation_.wireHomeButton();
        static constexpr Control<ListenScreen> kNext[] = {
            {"nextButton", "nextButtonOutClick", &ListenScreen::goToNextPhrase, "nextButtonOutOver",
             "nextButtonOut"},
        };
        wireControls(context_, *this, kNext);
        phrase_.armRepeat();
        phrase_.startDelayedPlay(phrase.sound);
        return;
    }
    if (k == 4) {
        static constexpr Control<ListenScreen> kNextToQuiz[] = {
            {"nextToButton", "nextToButtonOutClick", &ListenScreen::goToQuiz, "nextToButtonOutOver",
             "nextToButtonOut"},
        };
        wireControls(context_, *this, kNextToQuiz);
    }
    phrase_.startDelayedPlay(phrase.sound);
    phrase_.armRepeat();
}

// Each screen's meaning starts hidden, as its own copy of the text does; EN shows and
// hides it.
void ListenScreen::toggleMeaning()
{
    if (auto* meaning = context_.control("meaningText", "meaningButtonClick")) {
        meaning->visible = !meaning->visible;
    }
}

void ListenScreen::goToNextPhrase()
{
    context_.timeline().jumpBy(kNextOffset);
}

void ListenScreen::goToQuiz()
{
    context_.timeline().jumpBy(kNextToQuizOffset);
}

} // namespace su
