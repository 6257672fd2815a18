// The course's own times: the phrase delay, the repeat lock, the waits after a right answer,
// the splash and its fade, and the glossary's slide. Tests wait for them through these constants,
// so that a change of one fails here, saying which, and in the tests about that time alone (and the
// golden transcripts, which record every time as it was).

#include <gtest/gtest.h>

#include "course/phrase_player.h"
#include "lesson/picture_quiz.h"
#include "lesson/reading_quiz.h"
#include "screens/glossary_screen.h"
#include "screens/main_menu_screen.h"

namespace su::test {
namespace {

TEST(CourseTimings, EachTimeIsTheOneTheCourseIsBuiltOn)
{
    struct Case {
        const char* what;
        int value;
        int expected;
        const char* unit;
    };
    const Case cases[] = {
        {"the phrase delay (kPhraseDelayMs)", kPhraseDelayMs, 800, "ms"},
        {"the repeat lock (kRepeatLockMs)", kRepeatLockMs, 1600, "ms"},
        {"the wait after a right answer (kAnswerWaitMs)", kAnswerWaitMs, 1000, "ms"},
        {"the wait after a right statement (kReadingWaitMs)", kReadingWaitMs, 1000, "ms"},
        {"the splash (kSplashMs)", kSplashMs, 2000, "ms"},
        {"the splash's fade (kSplashFadeSeconds)", static_cast<int>(kSplashFadeSeconds * 1000),
         1000, "ms"},
        {"the glossary's slide (kGallerySlideSteps)", kGallerySlideSteps, 10, "display frames"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, c.expected)
            << c.what << " is " << c.expected << " " << c.unit
            << " in the course; a change of it changes "
            << "the course: change this table with it and re-record the golden transcripts";
    }
}

} // namespace
} // namespace su::test
