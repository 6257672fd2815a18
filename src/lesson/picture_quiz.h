#pragma once

// The picture quiz and its listening pass: four questions asked twice, the second time
// by ear alone, with the four picture buttons in one of four layouts.

#include <array>
#include <string>

#include "content/catalogue.h"

namespace su {

inline constexpr int kAnswerWaitMs = 1000; // from a right answer to the next screen
// The last question back to question 1, for the listening pass.
inline constexpr int kListeningPassOffset =
    questionFrame(1, 1) - questionFrame(1, kPhrasesPerLesson);
// The last question on to reading screen 1.
inline constexpr int kToReadingOffset = readingFrame(1, 1) - questionFrame(1, kPhrasesPerLesson);
static_assert(kListeningPassOffset == -15 && kToReadingOffset == 10,
              "the frame map the app has always had");

// Grid cells of the answer buttons.
enum Cell { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

// For each layout 1 to 4, the cell of answer buttons 1 to 4. The right answer (button 1)
// stands in each cell under exactly one layout.
inline constexpr std::array<std::array<int, 4>, 4> kAnswerLayouts = {{
    {TopRight, BottomLeft, BottomRight, TopLeft}, // 1: 4 1 / 2 3
    {TopLeft, BottomRight, BottomLeft, TopRight}, // 2: 1 4 / 3 2
    {BottomLeft, TopRight, TopLeft, BottomRight}, // 3: 3 2 / 1 4
    {BottomRight, BottomLeft, TopRight, TopLeft}, // 4: 4 3 / 2 1
}};

// The name of an answer handler: answer<button>Button<suffix><kind>, the suffix empty on
// question 1 and 1, 2, 3 on questions 2, 3, 4; kind is "OutClick", "OutOver" or "Out".
std::string answerHandlerName(int question, int button, const char* kind);
// The feedback icon over answer button b: okIconMC, wrong2IconMC … wrong4IconMC.
std::string answerIconName(int button);

} // namespace su
