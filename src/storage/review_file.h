#pragma once

// The learner's review schedule and streak as kept on disk: a small text file of the
// app's own, whose first line names it and its version, so that a file of another kind or
// of a later version is recognised and never read as a schedule.
//
//     spanish-unit1 review 1
//     streak 3 2027-01-05
//     phrase hola 1 2027-01-06
//     phrase buenos_dias 2 2027-01-07
//
// `streak DAYS LAST`: DAYS days in a row, the last on LAST (no line: no streak yet).
// `phrase SOUND BOX DUE`: the phrase with that sound stands in box BOX (1 to 6) and is
// due for review on DUE.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/calendar.h"

namespace su {

inline constexpr int kReviewBoxes = 6;

struct ScheduledPhrase {
    std::string sound;
    int box = 1;
    Day due = 0;
    bool operator==(const ScheduledPhrase&) const = default;
};

struct ReviewRecord {
    std::vector<ScheduledPhrase> phrases; // in the order they were first scheduled
    int streakDays = 0;                   // 0: no streak
    Day streakLast = 0;                   // the last day of the streak
    bool operator==(const ReviewRecord&) const = default;
};

inline constexpr const char* kReviewFileName = "review-schedule.txt";

std::string encodeReviewRecord(const ReviewRecord& record);
// The record a file holds, or nothing when it is not a whole, well-formed review file of
// this version; `why` then says what is wrong, for the message that sets it aside.
std::optional<ReviewRecord> decodeReviewRecord(const std::string& text, std::string& why);

} // namespace su
