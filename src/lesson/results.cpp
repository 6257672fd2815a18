#include "lesson/results.h"

#include "lesson/catalogue.h"
#include "lesson/rating.h"
#include "runtime/log.h"
#include "shell/course_timeline.h"

namespace su {

NextLessonStep nextLessonAfter(int partSelected)
{
    if (partSelected >= 1 && partSelected <= 4) {
        return {partSelected + 1, false};
    }
    return {1, partSelected == 5};
}

void CourseTimeline::resultsEntry(int lesson)
{
    correctScore = wrongScore = skipScore = affectPerc = 0;
    messagePerc.clear();

    const std::int32_t right = storedInt("E1Right");
    if (right != 0) {
        setText("correctCounterText", std::to_string(right));
        tempIntValue = right;
        affectPerc = rateEffectiveness(tempIntValue).percentage;
    } else {
        setText("correctCounterText", "0");
        affectPerc = 0;
    }
    setText("effectivenessPercentage", std::to_string(affectPerc));
    setText("wrongCounterText", std::to_string(storedInt("E1Wrong")));
    setText("skipCounterText", std::to_string(storedInt("E1Skip")));

    // The band of the percentage: 0 when nothing was counted, as the rule rates 0.
    messagePerc = std::string(rateEffectiveness(right).message);
    setText("messageLesson", messagePerc);

    correctScore = storedInt("E1Right");
    wrongScore = storedInt("E1Wrong");
    skipScore = storedInt("E1Skip");
    saveScoreFile(lessonId(lesson), correctScore, wrongScore, skipScore);
    debugLog("score saved for " + lessonId(lesson));

    onClick("repeatLessonButton", "repeatLessonButtonOutClick",
            [this] { repeatLessonButtonOutClick(); });
    onRoll("repeatLessonButton", "repeatLessonButtonOutOver", "repeatLessonButtonOut");
    onClick("nextLessonButton", "nextLessonButtonClick", [this] { nextLessonButtonClick(); });
    onRoll("nextLessonButton", "nextLessonButtonOver", "nextLessonButtonOut");
}

void CourseTimeline::repeatLessonButtonOutClick()
{
    resetLessonCounters();
    if (partSelected >= 1 && partSelected <= kLessonCount) {
        timeline_.gotoAndStop(lessonLabel(partSelected));
    }
}

void CourseTimeline::nextLessonButtonClick()
{
    resetLessonCounters();
    const auto step = nextLessonAfter(partSelected);
    partSelected = step.selected;
    storeAndFlush("lessonSelected", partSelected);
    timeline_.gotoAndStop(step.promotion ? std::string("promoMsg") : lessonLabel(partSelected));
}

} // namespace su
