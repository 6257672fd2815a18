#include "lesson/listen_and_read.h"

#include "runtime/log.h"
#include "shell/course_timeline.h"

namespace su {

void CourseTimeline::listenScreenEntry(int lesson, int k)
{
    const auto& phrase = content_.catalogue.phrase(lesson, k);
    if (k == 1) {
        // The first screen sets up the whole lesson: its overlay, the keys, Home and Next
        // serve every later screen that shows them.
        listenStageOverlay();
        removeOptionsMenuHandler();
        addBackHandler("handleOnKeyDown");
        onClick("homeButton", "homeButtonClick", [this] { homeButtonClick(); });
        onRoll("homeButton", "homeButtonOver", "homeButtonOut");
        onClick("nextButton", "nextButtonOutClick", [this] { nextButtonOutClick(); });
        onRoll("nextButton", "nextButtonOutOver", "nextButtonOut");
        armRepeat();
        startDelayedPlay(phrase.sound);
        return;
    }
    if (k == 4) {
        onClick("nextToButton", "nextToButtonOutClick", [this] { nextToButtonOutClick(); });
        onRoll("nextToButton", "nextToButtonOutOver", "nextToButtonOut");
    }
    startDelayedPlay(phrase.sound);
    armRepeat();
}

void CourseTimeline::startDelayedPlay(const std::string& sound)
{
    s = sound;
    if (!timerSound) {
        return;
    }
    // A delay still pending from the screen before keeps its schedule: the new phrase
    // sounds when it ends.
    timerSound->tick.add("playOnTimer", [this](TimerEvent& e) { playOnTimer(e); });
    timerSound->start();
}

void CourseTimeline::armRepeat()
{
    onClick("repeatButton", "fl_ClickToPlayStopSound", [this] { fl_ClickToPlayStopSound(); });
}

void CourseTimeline::playOnTimer(TimerEvent&)
{
    timerSound->stop();
    fl_SC = platform_.audio.play(s);
}

void CourseTimeline::fl_ClickToPlayStopSound()
{
    offClick("repeatButton", "fl_ClickToPlayStopSound");
    fl_SC = platform_.audio.play(s);
    if (timerRepeatBtn) {
        timerRepeatBtn->start();
    }
}

void CourseTimeline::reactivateRepeat(TimerEvent&)
{
    timerRepeatBtn->stop();
    armRepeat();
}

void CourseTimeline::nextButtonOutClick()
{
    timeline_.jumpBy(kNextOffset);
}

void CourseTimeline::nextToButtonOutClick()
{
    timeline_.jumpBy(kNextToQuizOffset);
}

} // namespace su
