#include "lesson/picture_quiz.h"

#include <cmath>

#include "lesson/catalogue.h"
#include "runtime/log.h"
#include "shell/course_timeline.h"

namespace su {

std::string answerHandlerName(int question, int button, const char* kind)
{
    const std::string suffix = question == 1 ? "" : std::to_string(question - 1);
    return "answer" + std::to_string(button) + "Button" + suffix + kind;
}

std::string answerIconName(int button)
{
    return button == 1 ? "okIconMC" : "wrong" + std::to_string(button) + "IconMC";
}

std::int32_t CourseTimeline::randomNumber(std::int32_t min, std::int32_t max)
{
    const double u = platform_.random.nextUnit();
    return static_cast<std::int32_t>(std::floor(u * (1.0 + max - min))) + min;
}

void CourseTimeline::questionEntry(int lesson, int q)
{
    if (q == 1) {
        questionStageOverlay();
        setVisible("progressBar2", false);
        setVisible("progressBar3", false);
        setVisible(storedListeningPass() ? "progressBar3" : "progressBar2", true);
        onClick("infoButton2", "infoButton2Click", [this] { infoButton2Click(); });
        skipJump = 5;
        if (hearingSkipFlag == 1) {
            hearingFlag = 1;
        }
        onClick("skipButton", "skipButtonOutClick", [this] { skipButtonOutClick(); });
        onRoll("skipButton", "skipButtonOutOver", "skipButtonOut");
    }
    if (q == 4) {
        // The stored flag already holds the pass that follows this question.
        if (hearingSkipFlag == 0) {
            hearingSkipFlag = 1;
            storeAndFlush("hearingFlag", 1);
            skipJump = kListeningPassOffset;
        } else {
            hearingSkipFlag = 0;
            storeAndFlush("hearingFlag", 0);
            skipJump = kToReadingOffset;
        }
    }
    rand = randomNumber(1, 4);
    debugLog("answer layout: " + std::to_string(static_cast<int>(rand)));
    wrongFlag = 0;
    setVisible("lessonLabel", hearingFlag != 1);

    const auto& layout = kAnswerLayouts.at(static_cast<std::size_t>(rand) - 1);
    for (int b = 1; b <= 4; ++b) {
        const auto& cell = content_.answerCells.at(static_cast<std::size_t>(layout[b - 1]));
        if (auto* button = at("answer" + std::to_string(b) + "Button")) {
            button->x = cell.x;
            button->y = cell.y;
        }
        if (auto* icon = at(answerIconName(b))) {
            icon->x = cell.x + content_.answerIconOffset.x;
            icon->y = cell.y + content_.answerIconOffset.y;
        }
    }

    startDelayedPlay(content_.catalogue.phrase(lesson, q).sound);
    armRepeat();
    if (q == 1) {
        sRight = kRightSound;
        sWrong = kWrongSound;
        platform_.audio.load(sRight);
        platform_.audio.load(sWrong);
    }
    for (int b : {1, 4, 3, 2}) {
        setVisible(answerIconName(b), false);
    }
    for (int b = 1; b <= 4; ++b) {
        const std::string button = "answer" + std::to_string(b) + "Button";
        onClick(button, answerHandlerName(q, b, "OutClick"), [this, q, b] { answerTapped(q, b); });
        onRoll(button, answerHandlerName(q, b, "OutOver"), answerHandlerName(q, b, "Out"));
    }
}

void CourseTimeline::answerTapped(int q, int button)
{
    if (button != 1) {
        setVisible(answerIconName(button), true);
        fl_SC_wrong = platform_.audio.play(sWrong);
        countWrong();
        return;
    }
    if (rightTappedVisit_ == screenVisit_) {
        return; // the question is already answered; its wait is running
    }
    rightTappedVisit_ = screenVisit_;
    setVisible("okIconMC", true);
    fl_SC_right = platform_.audio.play(sRight);
    countRight();
    timeline_.delayedCall(kAnswerWaitMs, "answerWaitEnded", [this, q] {
        if (q < 4) {
            timeline_.jumpBy(kScreenStep);
        } else if (hearingFlag == 1) {
            hearingFlag = 0;
            storeAndFlush("hearingFlag", 0);
            timeline_.jumpBy(kToReadingOffset);
        } else {
            hearingFlag = 1;
            storeAndFlush("hearingFlag", 1);
            timeline_.jumpBy(kListeningPassOffset);
        }
    });
}

void CourseTimeline::skipButtonOutClick()
{
    countSkip();
    timeline_.jumpBy(skipJump);
}

} // namespace su
