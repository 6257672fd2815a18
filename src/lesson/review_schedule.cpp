/*
 * Keeps the review record: phrases looked up by their sound, each with a box and a due day, and a
 * streak of active days. Lesson results and review answers both go through moveTo, which sets box
 * and due day together; recordActivity updates the streak separately.
 */
#include "lesson/review_schedule.h"

#include <algorithm>

namespace su {

int reviewInterval(int box)
{
    // Box 1 gives 1 day and box 4 gives 1 << 3 = 8; the clamp keeps the shift in range.
    return 1 << (std::clamp(box, 1, kReviewBoxes) - 1);
}

std::array<int, 4> shuffledChoices(const std::function<double()>& nextUnit)
{
    std::array<int, 4> order = {1, 2, 3, 4};
    for (std::size_t i = order.size() - 1; i > 0; --i) {
        // A draw among i + 1 places lets an element stay where it is, which equal odds need.
        const auto j =
            std::min(static_cast<std::size_t>(nextUnit() * static_cast<double>(i + 1)), i);
        std::swap(order[i], order[j]);
    }
    return order;
}

const ScheduledPhrase* ReviewSchedule::find(const std::string& sound) const
{
    const auto it = std::find_if(record_.phrases.begin(), record_.phrases.end(),
                                 [&sound](const ScheduledPhrase& p) { return p.sound == sound; });
    return it == record_.phrases.end() ? nullptr : &*it;
}

ScheduledPhrase& ReviewSchedule::entry(const std::string& sound)
{
    const auto it = std::find_if(record_.phrases.begin(), record_.phrases.end(),
                                 [&sound](const ScheduledPhrase& p) { return p.sound == sound; });
    if (it != record_.phrases.end()) {
        return *it;
    }
    // Day 0 is a placeholder: the callers pass the new entry straight to moveTo.
    return record_.phrases.emplace_back(ScheduledPhrase{sound, 1, 0});
}

void ReviewSchedule::moveTo(ScheduledPhrase& phrase, int box, Day today)
{
    phrase.box = std::clamp(box, 1, kReviewBoxes);
    phrase.due = today + reviewInterval(phrase.box);
}

void ReviewSchedule::enterFromLesson(const std::string& sound, bool missed, Day today)
{
    moveTo(entry(sound), missed ? 1 : 2, today);
}

void ReviewSchedule::answeredRight(const std::string& sound, Day today)
{
    auto& phrase = entry(sound);
    // A phrase not yet scheduled is added in box 1, so it lands in box 2.
    moveTo(phrase, phrase.box + 1, today);
}

void ReviewSchedule::answeredWrong(const std::string& sound, Day today)
{
    moveTo(entry(sound), 1, today);
}

void ReviewSchedule::recordActivity(Day today)
{
    if (record_.streakDays > 0 && today <= record_.streakLast) {
        // Already counted today, or the clock stands before the streak's last day: the
        // streak is kept as it is rather than lost to a clock that was set back.
        return;
    }
    record_.streakDays =
        record_.streakDays > 0 && today == record_.streakLast + 1 ? record_.streakDays + 1 : 1;
    record_.streakLast = today;
}

int ReviewSchedule::streak(Day today) const
{
    if (record_.streakDays <= 0) {
        return 0;
    }
    // Yesterday still counts, as today may yet be active: a last day of 10 keeps the streak on day
    // 11 and gives 0 on day 12.
    return today <= record_.streakLast + 1 ? record_.streakDays : 0;
}

} // namespace su
