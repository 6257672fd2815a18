#pragma once

// The listen-and-read stage: four screens of one phrase each, then on to the picture quiz.
// Each move is a jump by a fixed distance on the timeline.

namespace su {

inline constexpr int kNextOffset = 5;        // Next on listen screens 1 to 3
inline constexpr int kNextToQuizOffset = 10; // from listen screen 4 to question 1

} // namespace su
