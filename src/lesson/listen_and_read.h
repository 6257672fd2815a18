#pragma once

// The listen-and-read stage: each phrase is spoken a moment after its screen shows, and
// can be heard again at most once per lock period.

namespace su {

inline constexpr int kPhraseDelayMs = 800;   // from a screen's entry to its phrase
inline constexpr int kRepeatLockMs = 1600;   // the repeat control rests this long after a tap
inline constexpr int kNextOffset = 5;        // Next on listen screens 1 to 3
inline constexpr int kNextToQuizOffset = 10; // from listen screen 4 to question 1

} // namespace su
