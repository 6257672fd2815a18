#pragma once

// The learner's calendar. Review is planned in whole days, so a date is a day number:
// days since 1970-01-01 in the proleptic Gregorian calendar, written YYYY-MM-DD.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace su {

class Scheduler;

using Day = std::int32_t;

// A date written YYYY-MM-DD (four, two and two digits) that exists in the calendar, from
// 1970-01-01 to 9999-12-31; nothing for anything else.
std::optional<Day> parseDate(std::string_view text);
std::string formatDate(Day day);

// Today's date where the learner is, from the system's local time zone.
Day localToday();

class Calendar {
public:
    virtual ~Calendar() = default;
    [[nodiscard]] virtual Day today() const = 0;
};

// The date of the system's clock, asked afresh each time, so that a window left open over
// midnight moves on to the next day.
class LocalCalendar : public Calendar {
public:
    [[nodiscard]] Day today() const override { return localToday(); }
};

// A date that moves with the app's own clock: the day the run began on, plus every whole
// day that the clock has moved since it stood at 0. On the virtual clock of tests and the
// drive mode, waiting a day's milliseconds moves the calendar a day on.
class ClockCalendar : public Calendar {
public:
    ClockCalendar(const Scheduler& scheduler, Day firstDay)
        : scheduler_(scheduler), firstDay_(firstDay)
    {
    }
    [[nodiscard]] Day today() const override;
    void setFirstDay(Day day) { firstDay_ = day; }

private:
    const Scheduler& scheduler_;
    Day firstDay_;
};

inline constexpr std::int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

} // namespace su
