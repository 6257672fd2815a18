#include "lesson/reading_quiz.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/log.h"
#include "shell/course_timeline.h"

namespace su {

std::vector<int> shuffleReadingPictures(const std::function<double()>& nextUnit)
{
    std::vector<int> pool = {1, 2, 3, 4};
    std::vector<int> order;
    while (!pool.empty()) {
        const double r = nextUnit();
        const auto index =
            static_cast<std::size_t>(std::floor(r * static_cast<double>(pool.size() - 1) + 0.5));
        const std::size_t at = std::min(index, pool.size() - 1);
        order.push_back(pool[at]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return order;
}

void CourseTimeline::readingEntry(int, int i)
{
    if (i == 1) {
        readingStageOverlay();
        skipJump = 5;
        wrongFlag = 0;
        // The shuffle takes every picture out of imgArray, in its new order.
        imgArray.clear();
        const auto order = shuffleReadingPictures([this] { return platform_.random.nextUnit(); });
        shuffledImgArray.assign(order.begin(), order.end());
        std::string trace = "reading order:";
        for (int p : shuffledImgArray) {
            trace += " " + std::to_string(p);
        }
        debugLog(trace);
        showReadingPicture(1);
        for (int k = 1; k <= 4; ++k) {
            const std::string button = "readButton" + std::to_string(k);
            onClick(button, button + "Click", [this, k] { readButtonClick(k); });
            onRoll(button, button + "Over", button + "Out");
        }
        return;
    }
    wrongFlag = 0;
    showReadingPicture(i);
}

void CourseTimeline::showReadingPicture(int position)
{
    for (int k = 1; k <= 4; ++k) {
        const auto n = std::to_string(k);
        setVisible("readImage" + n, false);
        setVisible("okIconReadMC" + n, false);
        setVisible("wrongIconReadMC" + n, false);
    }
    if (position < 1 || static_cast<std::size_t>(position) > shuffledImgArray.size()) {
        return;
    }
    imgLoaded = shuffledImgArray[static_cast<std::size_t>(position) - 1];
    setVisible("readImage" + std::to_string(imgLoaded), true);
}

void CourseTimeline::readButtonClick(int k)
{
    const auto n = std::to_string(k);
    if (imgLoaded != kReadingAnswerKey.at(static_cast<std::size_t>(k) - 1)) {
        setVisible("wrongIconReadMC" + n, true);
        fl_SC_wrong = platform_.audio.play(sWrong);
        countWrong();
        return;
    }
    if (rightTappedVisit_ == screenVisit_) {
        return; // already answered; the wait to the next screen is running
    }
    rightTappedVisit_ = screenVisit_;
    setVisible("okIconReadMC" + n, true);
    fl_SC_right = platform_.audio.play(sRight);
    countRight();
    timeline_.delayedCall(kReadingWaitMs, "readWaitEnded", [this] { timeline_.jumpBy(5); });
}

} // namespace su
