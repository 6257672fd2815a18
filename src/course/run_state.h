#pragma once

// The state that several screens share during a run, in small typed parts. Each screen
// keeps what only it uses to itself; the drive protocol sees both through the field
// registry, under the names it has always used (given beside each member).

#include <cstdint>
#include <memory>
#include <string>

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

struct RunState {
    SharedObject* store = nullptr;   // mySharedObject, opened by the main menu
    std::int32_t selectedLesson = 0; // partSelected
    LessonRun lesson;
    PhrasePlayback phrase;
    FeedbackSounds feedback;
};

} // namespace su
