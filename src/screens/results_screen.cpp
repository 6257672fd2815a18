#include "screens/results_screen.h"

#include "content/catalogue.h"
#include "course/controls.h"
#include "course/lesson_steps.h"
#include "lesson/rating.h"
#include "lesson/results.h"
#include "runtime/log.h"

namespace su {

void ResultsScreen::entry(int lesson)
{
    showLessonSteps(context_, kLessonSteps);
    showCounts();
    shown_.correct = lesson_.storedInt("E1Right");
    shown_.wrong = lesson_.storedInt("E1Wrong");
    shown_.skipped = lesson_.storedInt("E1Skip");
    context_.saveScoreFile(lessonId(lesson), shown_.correct, shown_.wrong, shown_.skipped);
    debugLog("score saved for " + lessonId(lesson));

    static constexpr Control<ResultsScreen> kControls[] = {
        {"repeatLessonButton", "repeatLessonButtonOutClick",
         &ResultsScreen::repeatLessonButtonOutClick, "repeatLessonButtonOutOver",
         "repeatLessonButtonOut"},
        {"nextLessonButton", "nextLessonButtonClick", &ResultsScreen::nextLessonButtonClick,
         "nextLessonButtonOver", "nextLessonButtonOut"},
    };
    wireControls(context_, *this, kControls);
}

void ResultsScreen::showCounts()
{
    const std::int32_t lastRight = shown_.lastRight;
    shown_ = Shown{};
    shown_.lastRight = lastRight;
    const std::int32_t right = lesson_.storedInt("E1Right");
    if (right != 0) {
        context_.setText("correctCounterText", std::to_string(right));
        shown_.lastRight = right;
        shown_.percentage = rateEffectiveness(right).percentage;
    } else {
        context_.setText("correctCounterText", "0");
    }
    context_.setText("effectivenessPercentage", std::to_string(shown_.percentage));
    context_.setText("wrongCounterText", std::to_string(lesson_.storedInt("E1Wrong")));
    context_.setText("skipCounterText", std::to_string(lesson_.storedInt("E1Skip")));

    // The band of the percentage: 0 when nothing was counted, as the rule rates 0.
    shown_.message = std::string(rateEffectiveness(right).message);
    context_.setText("messageLesson", shown_.message);
}

void ResultsScreen::repeatLessonButtonOutClick()
{
    lesson_.resetLessonCounters();
    const int selected = context_.run().selectedLesson;
    if (selected >= 1 && selected <= kLessonCount) {
        context_.timeline().gotoAndStop(lessonLabel(selected));
    }
}

void ResultsScreen::nextLessonButtonClick()
{
    lesson_.resetLessonCounters();
    const auto step = nextLessonAfter(context_.run().selectedLesson);
    context_.run().selectedLesson = step.selected;
    lesson_.storeAndFlush("lessonSelected", step.selected);
    context_.timeline().gotoAndStop(step.promotion ? std::string("promoMsg")
                                                   : lessonLabel(step.selected));
}

} // namespace su
