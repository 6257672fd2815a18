#pragma once

// The learner's spaced review as the screens use it: the schedule and streak read from
// their file at start, moved by finished lessons and review answers, and written back
// after every change, so that an answer is kept the moment it is given.

#include <string>
#include <vector>

#include "content/catalogue.h"
#include "lesson/review_schedule.h"
#include "platform/calendar.h"
#include "storage/progress_files.h"

namespace su {

// A phrase of the course by where it stands: lesson n (from 1), phrase k (from 1).
struct CoursePhrase {
    int lesson = 0;
    int phrase = 0;
};

class ReviewProgress {
public:
    ReviewProgress(ProgressFiles& files, const Calendar& calendar, const LessonCatalogue& course);

    [[nodiscard]] Day today() const { return calendar_.today(); }
    [[nodiscard]] const ReviewSchedule& schedule() const { return schedule_; }
    // What the learner should be told about the file at start (it was damaged), or "".
    [[nodiscard]] const std::string& notice() const { return notice_; }

    // Where a scheduled sound stands in the course; nothing for a sound the course no
    // longer has (kept in the file, never asked).
    [[nodiscard]] std::optional<CoursePhrase> locate(const std::string& sound) const;
    // The phrases due today, in course order.
    [[nodiscard]] std::vector<CoursePhrase> duePhrases() const;
    // The scheduled phrases in course order, then those the course no longer has.
    [[nodiscard]] std::vector<ScheduledPhrase> phrasesInCourseOrder() const;
    [[nodiscard]] int streak() const { return schedule_.streak(today()); }

    // Lesson n's run reached its results, with a wrong or skipped answer on the phrases
    // marked in `missed` (phrase k at k - 1).
    void lessonFinished(int lesson, const std::array<bool, kPhrasesPerLesson>& missed);
    // The first answer to a phrase in a review session.
    void answered(const CoursePhrase& phrase, bool right);
    // A review session reached its summary.
    void reviewFinished();
    // The Reset screen deleted the file: nothing is scheduled any more.
    void forget() { schedule_.clear(); }

private:
    void save();

    ProgressFiles& files_;
    const Calendar& calendar_;
    const LessonCatalogue& course_;
    std::string notice_; // before the schedule, whose reading sets it
    ReviewSchedule schedule_;
};

} // namespace su
