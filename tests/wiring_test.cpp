// Every control that a screen wires or changes must be on the frame that wires it: a
// misspelt path is a wiring miss, and these walks through every scripted frame, every
// lesson with both quiz passes and every screen outside the lessons must record none.

#include "course_fixture.h"

#include <map>
#include <string>

#include "content/catalogue.h"
#include "course/frames.h"
#include "course/phrase_player.h"

namespace su::test {
namespace {

class Wiring : public CourseTest {
protected:
    std::string misses()
    {
        std::string out;
        for (const auto& m : course().wiringMisses()) {
            out += "frame " + std::to_string(m.frame) + ": " + m.path + " for " + m.use + "\n";
        }
        return out;
    }
};

TEST_F(Wiring, EveryScriptedFrameFindsEveryControlItWires)
{
    auto& timeline = course().timeline();
    int scripted = 0;
    for (int f = 1; f <= timeline.totalFrames(); ++f) {
        if (!timeline.hasScript(f)) {
            continue;
        }
        ++scripted;
        timeline.gotoAndStop(f);
        // The phrase delay and the repeat lock end on the screen they were started for.
        wait(2000);
        EXPECT_EQ(misses(), "") << "after entering frame " << f;
    }
    // Every frame the screen table places a screen on, and no other.
    EXPECT_EQ(scripted, static_cast<int>(course().placedScreens().size()));
    EXPECT_GT(scripted, 0);
}

// The frame map that every recorded drive transcript replays against.
TEST_F(Wiring, TheScreenTableKeepsTheUnitsFrameMap)
{
    std::map<int, std::string> placed;
    for (const auto& p : course().placedScreens()) {
        placed[p.place.frame] = p.name;
    }
    std::map<int, std::string> expected = {
        {1, "launch"},
        {kMainMenuFrame, "mainMenu"},
        {kResetFrame, "reset"},
        {kCreditsFrame, "about"},
        {kPromoFrame, "promoMsg"},
        {kGalleryFrame, "glossary"},
        {kOnePageGlossaryFrame, "onePageGlossary"},
        {kReviewFrame, "review"},
    };
    for (int n = 1; n <= kLessonCount; ++n) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            expected[listenFrame(n, k)] = "listen";
            expected[questionFrame(n, k)] = "pictureQuiz";
            expected[readingFrame(n, k)] = "readingQuiz";
        }
        expected[resultsFrame(n)] = "results";
    }
    EXPECT_EQ(placed, expected);
    // The unit's 72 screens on frames 1 to 405, and the day's review after them.
    EXPECT_EQ(course().placedScreens().size(), 73u);
    EXPECT_EQ(course().timeline().totalFrames(), 406);
    EXPECT_EQ(listenFrame(5, 1), 325);
    EXPECT_EQ(resultsFrame(5), 395);
    const std::map<std::string, int> labels = {
        {"L1", 5},      {"L2", 85},     {"L3", 165},       {"L4", 245},       {"L5", 325},
        {"reset", 401}, {"about", 402}, {"promoMsg", 403}, {"glossary", 404}, {"review", 406},
    };
    EXPECT_EQ(course().timeline().labels(), labels);
}

TEST_F(Wiring, PlayingEveryLessonAndScreenFindsEveryControl)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        tap("part" + std::to_string(n) + ".part" + std::to_string(n) + "Button");
        tap("startButton");
        tap("infoButton");
        tap("repeatButton");
        wait(kRepeatLockMs);
        playLessonPerfectly();
        tap("repeatLessonButton");
        skipWholeLesson();
        tap("nextLessonButton");
        if (n == kLessonCount) {
            tap("androidMarketButton");
            tap("homeMiniButton");
        } else {
            tap("homeButton");
        }
    }
    for (const char* screen : {"glossaryButton", "resetButton"}) {
        tap(screen);
        tap("homeButton");
    }
    key(kMenuKeyCode);
    tap("options_mc.aboutButton");
    tap("creditPhoto14");
    tap("homeButton");
    EXPECT_EQ(misses(), "");
}

TEST_F(Wiring, AMisspeltPathIsAMissAndAProbeIsNot)
{
    auto& context = course().context();
    EXPECT_EQ(context.probe("galleryItems"), nullptr);
    EXPECT_EQ(misses(), "");
    context.onClick("strtButton", "startButtonOutClick", [] {});
    context.setVisible("splashScreen", false);
    EXPECT_EQ(misses(), "frame 2: strtButton for startButtonOutClick\n"
                        "frame 2: splashScreen for visible\n");
    course().context().clearWiringMisses();
}

} // namespace
} // namespace su::test
