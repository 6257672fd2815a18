#pragma once

// The state that several screens share during a run, in small typed parts. Each screen
// keeps what only it uses to itself; the drive protocol sees both through the field
// registry, under the names it has always used (given beside each member).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "content/catalogue.h"
#include "platform/platform.h"
#include "runtime/scheduler.h"

namespace su {

// The lesson being played: its counters as last read from the store, and which pass of
// the picture quiz runs.
struct LessonRun {
    std::int32_t right = 0;             // E1Right
    std::int32_t wrong = 0;             // E1Wrong
    std::int32_t skipped = 0;           // E1Skip
    std::int32_t missedQuestion = 0;    // wrongFlag: 1 once the question had a wrong tap
    std::int32_t listeningPass = 0;     // hearingFlag: 1 while the quiz is asked by ear
    std::int32_t listeningPassNext = 0; // hearingSkipFlag: 1 when question 4 leads to it
    std::int32_t skipOffset = 0;        // skipJump: how far Skip moves on the timeline
};

// The phrase of the screen showing, spoken a moment after its entry, and the lock that
// rests the repeat control after a tap.
struct PhrasePlayback {
    std::unique_ptr<Timer> delay;      // timerSound
    std::unique_ptr<Timer> repeatLock; // timerRepeatBtn
    std::string sound;                 // s
    int channel = 0;                   // fl_SC
};

// The sounds of a right and of a wrong answer and the channels they last played on.
struct FeedbackSounds {
    std::string right;    // sRight
    int rightChannel = 0; // fl_SC_right
    std::string wrong;    // sWrong
    int wrongChannel = 0; // fl_SC_wrong
};

// Which of the lesson's four phrases had a wrong or skipped answer in this run, in any
// of the three quizzes, for the review that the results screen offers. The drive
// protocol does not report it, so that the reported fields stay as they were.
struct MissedPhrases {
    int current = 0; // the phrase the screen showing asks about, 1 to 4
    std::array<bool, kPhrasesPerLesson> missed = {}; // by phrase, 1 to 4 at 0 to 3

    void markCurrent()
    {
        if (current >= 1 && current <= static_cast<int>(missed.size())) {
            missed[static_cast<std::size_t>(current - 1)] = true;
        }
    }
    [[nodiscard]] bool any() const
    {
        for (bool m : missed) {
            if (m) {
                return true;
            }
        }
        return false;
    }
    void clear() { *this = MissedPhrases{}; }
};

struct RunState {
    SharedObject* store = nullptr;   // mySharedObject, opened by the main menu
    std::int32_t selectedLesson = 0; // partSelected
    LessonRun lesson;
    PhrasePlayback phrase;
    FeedbackSounds feedback;
    MissedPhrases missed;
};

} // namespace su
