// Every control that a screen wires or changes must be on the frame that wires it: a
// misspelt path is a wiring miss, and these walks through every scripted frame, every
// lesson with both quiz passes and every screen outside the lessons must record none.

#include "course_fixture.h"

#include "content/catalogue.h"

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
    EXPECT_EQ(scripted, 73);
}

TEST_F(Wiring, PlayingEveryLessonAndScreenFindsEveryControl)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        tap("part" + std::to_string(n) + ".part" + std::to_string(n) + "Button");
        tap("startButton");
        tap("infoButton");
        tap("repeatButton");
        wait(1600);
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
