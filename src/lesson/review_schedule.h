#pragma once

// Spaced review as a Leitner schedule: every phrase the learner has met stands in one of
// six boxes, and is due again 1, 2, 4, 8, 16 or 32 days after it last moved, by its box.
// A phrase answered right moves up a box (the last box keeps it every 32 days), one
// answered wrong goes back to the first. And the streak: the days in a row on which the
// learner finished a lesson or a review.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "storage/review_file.h"

namespace su {

// How many days after moving into `box` a phrase is due again.
int reviewInterval(int box);

// A lesson's four phrases (1 to 4) in an order drawn from `nextUnit`, each order equally
// likely: where a review question places the lesson's pictures.
std::array<int, 4> shuffledChoices(const std::function<double()>& nextUnit);

class ReviewSchedule {
public:
    ReviewSchedule() = default;
    explicit ReviewSchedule(ReviewRecord record) : record_(std::move(record)) {}

    [[nodiscard]] const ReviewRecord& record() const { return record_; }
    [[nodiscard]] const ScheduledPhrase* find(const std::string& sound) const;

    // A lesson run reached its results: each of its phrases goes to the first box when it
    // had a wrong or skipped answer in the run, to the second when not, already scheduled
    // or not.
    void enterFromLesson(const std::string& sound, bool missed, Day today);
    // The first answer to a phrase in a review session.
    void answeredRight(const std::string& sound, Day today);
    void answeredWrong(const std::string& sound, Day today);

    [[nodiscard]] bool due(const ScheduledPhrase& phrase, Day today) const
    {
        return phrase.due <= today;
    }

    // A lesson or a review was finished today.
    void recordActivity(Day today);
    // The days in a row up to today or yesterday; 0 once a day was missed.
    [[nodiscard]] int streak(Day today) const;

    void clear() { record_ = ReviewRecord{}; }

private:
    ScheduledPhrase& entry(const std::string& sound);
    static void moveTo(ScheduledPhrase& phrase, int box, Day today);

    ReviewRecord record_;
};

} // namespace su
