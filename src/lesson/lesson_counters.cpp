#include "runtime/log.h"
#include "shell/course_timeline.h"

namespace su {

std::int32_t CourseTimeline::storedInt(const std::string& key) const
{
    if (mySharedObject == nullptr) {
        return 0;
    }
    const auto value = mySharedObject->get(key);
    // A missing value and zero both count as 0.
    return storeTruthy(value) ? storeToInt(value) : 0;
}

bool CourseTimeline::storedListeningPass() const
{
    if (mySharedObject == nullptr) {
        return false;
    }
    const auto v = mySharedObject->get("hearingFlag");
    return v && storeToNumber(*v) == 1;
}

void CourseTimeline::storeAndFlush(const std::string& key, std::int32_t value)
{
    if (mySharedObject == nullptr) {
        return;
    }
    mySharedObject->set(key, static_cast<double>(value));
    mySharedObject->flush();
}

void CourseTimeline::countStep(const std::string& key, std::int32_t& field)
{
    field = storedInt(key);
    // Wraps like the 32-bit counter it is instead of overflowing.
    const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(field) + 1U);
    storeAndFlush(key, next);
}

void CourseTimeline::countRight()
{
    if (wrongFlag < 1) {
        countStep("E1Right", E1Right);
        debugLog("right answers: " + std::to_string(storedInt("E1Right")));
    }
}

void CourseTimeline::countWrong()
{
    countStep("E1Wrong", E1Wrong);
    wrongFlag = 1;
}

void CourseTimeline::countSkip()
{
    countStep("E1Skip", E1Skip);
    debugLog("skips: " + std::to_string(storedInt("E1Skip")));
}

void CourseTimeline::resetLessonCounters()
{
    // No flush: the zeros are seen by every later read and reach storage with the next
    // counted answer, skip or lesson selection.
    if (mySharedObject != nullptr) {
        for (const char* key : {"E1Right", "E1Wrong", "E1Skip", "hearingFlag"}) {
            mySharedObject->set(key, 0.0);
        }
    }
    wrongFlag = 0;
    hearingFlag = 0;
    hearingSkipFlag = 0;
}

} // namespace su
