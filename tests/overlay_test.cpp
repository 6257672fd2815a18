/*
 * Follows the four overlays that explain the stages of a lesson, from first showing to being
 * hidden for good and brought back. Each has a setting file of its own: dismissing an overlay
 * writes the state of its checkbox there, and a later entry to the stage shows the overlay unless
 * the file holds exactly "1". The tests write these files or tick the boxes, walk to a stage with
 * enterStageOf and look at what is on the stage. That walk starts from the main menu, frame 2, so
 * goHome has to come between two walks.
 */
#include <string>

#include "content/catalogue.h"
#include "course_fixture.h"

namespace su::test {
namespace {

std::string overlay(int n)
{
    return "infoMessage" + std::to_string(n);
}

std::string settingFile(int n)
{
    return "dataqvt-001-setting-HideInfo" + std::to_string(n) + ".txt";
}

// The info button that shows overlay n again on its stage.
std::string infoButtonOf(int n)
{
    // Overlays 2 and 3 belong to two passes over the same picture quiz screens and so share one
    // button; the number in a button's name is not the overlay's.
    switch (n) {
    case 1:
        return "infoButton";
    case 4:
        return "infoButton3";
    default:
        return "infoButton2";
    }
}

class Overlays : public CourseTest {
protected:
    bool shown(int n)
    {
        // An overlay that is not there counts as not shown, so a test can ask about all four on
        // whatever screen it stands.
        auto* o = at(overlay(n));
        return o != nullptr && visibleOnStage(*o);
    }

    DisplayObject* checkbox(int n) { return at(overlay(n) + ".hideMsgCheckbox"); }

    bool boxSelected(int n)
    {
        auto* box = checkbox(n);
        // ASSERT cannot be used in a function that returns a value, so a missing box is recorded
        // as a failure and then reported as clear.
        EXPECT_NE(box, nullptr) << "no checkbox for overlay " << n << " on frame " << frame();
        return box != nullptr && box->selected;
    }

    // This tap is what writes the setting file; tickBox changes only the box.
    void dismiss(int n) { tap(overlay(n) + ".msgBackLayer"); }
    void tickBox(int n) { tap(overlay(n) + ".hideMsgCheckbox"); }

    // From the main menu, starts a lesson and walks it to the first screen of the stage
    // that overlay n explains: the listen screens, the picture quiz's first pass, its
    // listening pass or the reading quiz.
    void enterStageOf(int n, int lesson)
    {
        ASSERT_EQ(frame(), 2);
        tap("part" + std::to_string(lesson) + ".part" + std::to_string(lesson) + "Button");
        tap("startButton");
        ASSERT_EQ(frame(), listenFrame(lesson, 1));
        if (n == 1) {
            return;
        }
        for (int k = 1; k <= 3; ++k) {
            tap("nextButton");
        }
        tap("nextToButton");
        // Each pass of the picture quiz takes four skips: none for overlay 2, four for overlay 3
        // and eight for overlay 4.
        for (int pass = 3; pass <= n; ++pass) {
            for (int q = 1; q <= 4; ++q) {
                tap("skipButton");
            }
        }
        ASSERT_EQ(frame(), n == 4 ? readingFrame(lesson, 1) : questionFrame(lesson, 1));
    }

    void goHome()
    {
        tap("homeButton");
        ASSERT_EQ(frame(), 2);
    }
};

TEST_F(Overlays, FirstRunShowsEachOverlayOnItsStageWithAClearBox)
{
    tap("startButton");
    struct Stage {
        int frame;
        int overlay;
        int hearingFlag;
    };
    // The rows are one continuous walk through lesson 1, so their order matters. Overlays 2 and 3
    // both appear on frame 30, and only hearingFlag tells the listening pass from the first.
    const Stage stages[] = {{5, 1, 0}, {30, 2, 0}, {30, 3, 1}, {55, 4, 0}};
    for (const auto& stage : stages) {
        SCOPED_TRACE("overlay " + std::to_string(stage.overlay));
        if (stage.overlay == 2) {
            for (int k = 1; k <= 3; ++k) {
                tap("nextButton");
            }
            tap("nextToButton");
        } else if (stage.overlay > 2) {
            for (int q = 1; q <= 4; ++q) {
                tap("skipButton");
            }
        }
        ASSERT_EQ(frame(), stage.frame);
        EXPECT_EQ(stored("hearingFlag"), stage.hearingFlag);
        // Exactly one overlay may show at each stage, even though the earlier ones were never
        // dismissed.
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(shown(n), n == stage.overlay) << "overlay " << n;
        }
        EXPECT_FALSE(boxSelected(stage.overlay));
        const auto* box = checkbox(stage.overlay);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->labelFormat.font, "Verdana");
        EXPECT_EQ(box->labelFormat.size, 14);
        EXPECT_EQ(box->labelFormat.color, (Color{0xff, 0xff, 0xff, 0xff}));
    }
}

// Each overlay's whole life: dismissed untouched, hidden for good, shown on demand, and
// shown again once the box is cleared.
class EachOverlay : public Overlays, public ::testing::WithParamInterface<int> {};

TEST_P(EachOverlay, CheckboxAtDismissalDecidesLaterEntries)
{
    const int n = GetParam();
    enterStageOf(n, 1);
    ASSERT_TRUE(shown(n));

    dismiss(n);
    EXPECT_EQ(file(settingFile(n)), "0");
    EXPECT_FALSE(shown(n));

    tap(infoButtonOf(n));
    EXPECT_TRUE(shown(n));
    EXPECT_FALSE(boxSelected(n));
    tickBox(n);
    EXPECT_TRUE(boxSelected(n));
    EXPECT_TRUE(shown(n)) << "a tap on the box dismissed the overlay";
    // The tick is not stored until the overlay is dismissed.
    EXPECT_EQ(file(settingFile(n)), "0");
    dismiss(n);
    EXPECT_EQ(file(settingFile(n)), "1");
    EXPECT_FALSE(shown(n));

    goHome();
    // The setting belongs to the overlay and not to a lesson, so hiding it in lesson 1 hides it in
    // the others too.
    for (int lesson = 2; lesson <= kLessonCount; ++lesson) {
        SCOPED_TRACE("lesson " + std::to_string(lesson));
        enterStageOf(n, lesson);
        EXPECT_FALSE(shown(n));
        // The info button shows it all the same, with the box as stored.
        tap(infoButtonOf(n));
        EXPECT_TRUE(shown(n));
        EXPECT_TRUE(boxSelected(n));
        for (int other = 1; other <= 4; ++other) {
            if (other != n) {
                EXPECT_FALSE(shown(other)) << "the info button showed overlay " << other;
            }
        }
        goHome();
    }

    // After a new launch the choice can only have come from the file.
    relaunch();
    enterStageOf(n, 1);
    EXPECT_FALSE(shown(n));
    tap(infoButtonOf(n));
    ASSERT_TRUE(shown(n));
    EXPECT_TRUE(boxSelected(n));
    tickBox(n);
    EXPECT_FALSE(boxSelected(n));
    dismiss(n);
    EXPECT_EQ(file(settingFile(n)), "0");
    EXPECT_FALSE(shown(n));

    goHome();
    enterStageOf(n, 3);
    EXPECT_TRUE(shown(n));
    EXPECT_FALSE(boxSelected(n));
}

INSTANTIATE_TEST_SUITE_P(Overlays, EachOverlay, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "overlay" + std::to_string(info.param); });

TEST_F(Overlays, OnlyExactlyOneHidesAnOverlay)
{
    struct Case {
        const char* setting;
        bool hidden;
    };
    // Nothing is trimmed or parsed: a line break or a space beside the 1 is enough to keep the
    // overlay showing.
    const Case cases[] = {
        {"1", true},   {"1\n", false}, {"0", false},    {"", false},
        {" 1", false}, {"11", false},  {"true", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("setting \"" + std::string(c.setting) + "\"");
        for (int n = 1; n <= 4; ++n) {
            // All four are set before the launch, and no overlay is dismissed in the loop below,
            // so the files keep this text until each stage has been checked.
            writeFile(settingFile(n), c.setting);
        }
        relaunch();
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE("overlay " + std::to_string(n));
            enterStageOf(n, 1);
            EXPECT_EQ(shown(n), !c.hidden);
            EXPECT_EQ(boxSelected(n), c.hidden);
            goHome();
        }
    }
}

TEST_F(Overlays, TheTwoQuizOverlaysHaveSeparateSettings)
{
    struct Case {
        int hiddenForGood;
        int shownInstead;
    };
    for (const Case c : {Case{2, 3}, Case{3, 2}}) {
        SCOPED_TRACE("overlay " + std::to_string(c.hiddenForGood) + " hidden for good");
        // Clears what the case before left; removing a file that does not exist is not an error.
        std::filesystem::remove(dir_.path() / settingFile(2));
        std::filesystem::remove(dir_.path() / settingFile(3));
        writeFile(settingFile(c.hiddenForGood), "1");
        relaunch();
        enterStageOf(c.hiddenForGood, 1);
        EXPECT_FALSE(shown(2));
        EXPECT_FALSE(shown(3));
        goHome();
        enterStageOf(c.shownInstead, 1);
        EXPECT_TRUE(shown(c.shownInstead));
        EXPECT_FALSE(shown(c.hiddenForGood));
        goHome();
    }
}

TEST_F(Overlays, InfoButtonOfThePictureQuizFollowsThePass)
{
    for (int n = 1; n <= 4; ++n) {
        // With every overlay hidden for good, the info button alone can bring one up.
        writeFile(settingFile(n), "1");
    }
    relaunch();
    enterStageOf(2, 1);
    tap("infoButton2");
    EXPECT_TRUE(shown(2));
    EXPECT_FALSE(shown(3));
    dismiss(2);
    for (int q = 1; q <= 4; ++q) {
        tap("skipButton");
    }
    ASSERT_EQ(frame(), questionFrame(1, 1));
    EXPECT_FALSE(shown(2));
    EXPECT_FALSE(shown(3));
    tap("infoButton2");
    EXPECT_TRUE(shown(3));
    EXPECT_FALSE(shown(2));
    // The listening pass's overlay writes its own setting only.
    tickBox(3);
    dismiss(3);
    EXPECT_EQ(file(settingFile(3)), "0");
    EXPECT_EQ(file(settingFile(2)), "1");
}

TEST_F(Overlays, ResetBringsEveryOverlayBackWithAClearBox)
{
    for (int n = 1; n <= 4; ++n) {
        writeFile(settingFile(n), "1");
    }
    relaunch();
    tap("resetButton");
    tap("yesResetButton");
    ASSERT_EQ(frame(), 2);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("overlay " + std::to_string(n));
        // The reset removes the files and does not write "0" into them. There is no new launch
        // before the stages are entered, so it has to take effect in the running course as well.
        EXPECT_EQ(file(settingFile(n)), "<absent>");
        enterStageOf(n, 1);
        EXPECT_TRUE(shown(n));
        EXPECT_FALSE(boxSelected(n));
        goHome();
    }
}

} // namespace
} // namespace su::test
