#pragma once

// The phrase of a listen screen or a question: spoken a moment after the screen's entry,
// and heard again from the repeat control at most once per lock period.

#include <string>

#include "course/course_context.h"

namespace su {

inline constexpr int kPhraseDelayMs = 800; // from a screen's entry to its phrase
inline constexpr int kRepeatLockMs = 1600; // the repeat control rests this long after a tap

class PhrasePlayer {
public:
    explicit PhrasePlayer(CourseContext& context) : context_(context) {}

    // Fresh timers for the next lesson; a delay or lock still pending from a lesson must
    // not fire on the main menu.
    void renewTimers();
    // Speaks the phrase after the delay. A delay still pending from the screen before
    // keeps its schedule: the new phrase sounds when it ends.
    void startDelayedPlay(const std::string& sound);
    // The repeat control of the screen showing speaks the phrase again.
    void armRepeat();

private:
    void playDelayedPhrase();
    void replayPhrase();
    void reactivateRepeat();

    CourseContext& context_;
};

} // namespace su
