#pragma once

// The listen-and-read stage: four screens of one phrase each, then on to the picture quiz.
// Each move is a jump by a fixed distance on the timeline, from where the screens stand.

#include "content/catalogue.h"

namespace su {

// Next on listen screens 1 to 3.
inline constexpr int kNextOffset = listenFrame(1, 2) - listenFrame(1, 1);
// From the last listen screen to question 1.
inline constexpr int kNextToQuizOffset = questionFrame(1, 1) - listenFrame(1, kPhrasesPerLesson);
static_assert(kNextOffset == 5 && kNextToQuizOffset == 10, "the frame map the app has always had");

} // namespace su
