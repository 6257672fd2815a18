#pragma once

// The lesson's counters of right, wrong and skipped answers and its quiz pass, kept in
// the shared-object store so that the results screen reads what was counted.

#include <cstdint>
#include <string>

#include "course/course_context.h"

namespace su {

class LessonProgress {
public:
    explicit LessonProgress(CourseContext& context) : context_(context) {}

    // The stored number under a key; a missing value and zero both count as 0.
    [[nodiscard]] std::int32_t storedInt(const std::string& key) const;
    void storeAndFlush(const std::string& key, std::int32_t value);
    // Whether the stored hearingFlag is 1: the picture quiz is in, or about to enter, its
    // listening pass.
    [[nodiscard]] bool storedListeningPass() const;

    // A right answer counts only when the question had no wrong tap before it.
    void countRight();
    void countWrong();
    void countSkip();
    void resetLessonCounters();

private:
    void countStep(const std::string& key, std::int32_t& field);

    CourseContext& context_;
};

} // namespace su
