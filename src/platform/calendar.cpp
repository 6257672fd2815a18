/*
 * Converts between day numbers and written dates, and supplies today's from the system clock or
 * the app's scheduler. Dates pass through chrono's calendar types, which handle month lengths and
 * leap years; parseDate and localToday share dayOf for the step from date to number.
 */
#include "platform/calendar.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "runtime/scheduler.h"

namespace su {

namespace {

constexpr int kFirstYear = 1970;

// Reads exactly count digits, refusing signs and spaces. The caller must first make sure that text
// reaches from + count.
std::optional<int> digits(std::string_view text, std::size_t from, std::size_t count)
{
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

Day dayOf(const std::chrono::year_month_day& date)
{
    return static_cast<Day>(std::chrono::sys_days(date).time_since_epoch().count());
}

} // namespace

std::optional<Day> parseDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    if (!year || !month || !day || *year < kFirstYear) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // Digits alone do not make a date: 2023-02-29 gets this far and is refused here.
    if (!date.ok()) {
        return std::nullopt;
    }
    return dayOf(date);
}

std::string formatDate(Day day)
{
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

Day localToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        // Without a local time, the UTC day stands in: seconds since the epoch divided by 86400.
        return static_cast<Day>(now / (kMsPerDay / 1000));
    }
    // tm counts years from 1900 and months from 0.
    return dayOf(
        std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                    std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                    std::chrono::day(static_cast<unsigned>(local.tm_mday))});
}

Day ClockCalendar::today() const
{
    const std::int64_t ms = scheduler_.nowMs();
    // A time below 0 counts as the first day. With firstDay_ 100, 86,400,000 ms gives 101 and one
    // ms less still gives 100.
    return firstDay_ + static_cast<Day>(ms >= 0 ? ms / kMsPerDay : 0);
}

} // namespace su
