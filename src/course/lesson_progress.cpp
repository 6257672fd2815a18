/*
 * Counts answers in the shared-object store, while the run state holds copies for the session. A
 * count reads the stored number, writes it back one higher and flushes, so the store decides and
 * the copy follows. With no store open, reads give 0 or false and writes do nothing. Wrong and
 * skipped answers also mark the current phrase as missed.
 */
#include "course/lesson_progress.h"

#include "runtime/log.h"

namespace su {

std::int32_t LessonProgress::storedInt(const std::string& key) const
{
    const SharedObject* store = context_.run().store;
    if (store == nullptr) {
        return 0;
    }
    const auto value = store->get(key);
    return storeTruthy(value) ? storeToInt(value) : 0;
}

bool LessonProgress::storedListeningPass() const
{
    const SharedObject* store = context_.run().store;
    if (store == nullptr) {
        return false;
    }
    const auto v = store->get("hearingFlag");
    // A missing key gives false, as does any number other than 1.
    return v && storeToNumber(*v) == 1;
}

void LessonProgress::storeAndFlush(const std::string& key, std::int32_t value)
{
    SharedObject* store = context_.run().store;
    if (store == nullptr) {
        return;
    }
    store->set(key, static_cast<double>(value));
    store->flush();
}

void LessonProgress::countStep(const std::string& key, std::int32_t& field)
{
    // The field keeps the count from before this step: with 2 stored, it becomes 2 and the store
    // 3.
    field = storedInt(key);
    // Wraps like the 32-bit counter it is instead of overflowing.
    const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(field) + 1U);
    storeAndFlush(key, next);
}

void LessonProgress::countRight()
{
    auto& lesson = context_.run().lesson;
    if (lesson.missedQuestion < 1) {
        countStep("E1Right", lesson.right);
        debugLog("right answers: " + std::to_string(storedInt("E1Right")));
    }
}

void LessonProgress::countWrong()
{
    auto& lesson = context_.run().lesson;
    countStep("E1Wrong", lesson.wrong);
    // Shuts countRight out until the flag returns to 0; further wrong taps still count.
    lesson.missedQuestion = 1;
    context_.run().missed.markCurrent();
}

void LessonProgress::countSkip()
{
    countStep("E1Skip", context_.run().lesson.skipped);
    context_.run().missed.markCurrent();
    debugLog("skips: " + std::to_string(storedInt("E1Skip")));
}

void LessonProgress::resetLessonCounters()
{
    // No flush: the zeros are seen by every later read and reach storage with the next
    // counted answer, skip or lesson selection.
    if (SharedObject* store = context_.run().store) {
        for (const char* key : {"E1Right", "E1Wrong", "E1Skip", "hearingFlag"}) {
            store->set(key, 0.0);
        }
    }
    auto& lesson = context_.run().lesson;
    lesson.missedQuestion = 0;
    lesson.listeningPass = 0;
    lesson.listeningPassNext = 0;
    // This also puts current back to 0, so markCurrent marks nothing until a phrase is set again.
    context_.run().missed.clear();
}

} // namespace su
