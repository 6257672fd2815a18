/*
 * Checks the main menu: the score and stars on each lesson's tile, the remembered choice of
 * lesson, reset, the splash, the options menu and exit. Scores come from one text file per lesson
 * and the choice from the key-value store, so many tests write one of these, relaunch so that a
 * new run reads it, and then look at the display objects by path. The start-up tests work against
 * the clock instead, measuring from the moment the menu was first entered.
 */
#include <optional>
#include <string>

#include "content/catalogue.h"
#include "course_fixture.h"

namespace su::test {
namespace {

// Builds the path of an object inside a tile, such as part3.starLvl0.
std::string tile(int n, const std::string& part)
{
    return "part" + std::to_string(n) + "." + part;
}

// The score file of lesson n, for example dataqvt-001-l3.txt. It holds right, wrong and skipped
// counts in that order, parted by bars, as in 11|1|0.
std::string scoreFile(int n)
{
    return "dataqvt-001-l" + std::to_string(n) + ".txt";
}

class MainMenu : public CourseTest {
protected:
    // The one star clip shown on a tile (0 for starLvl0), or -1 when none or several are.
    int shownStar(int n)
    {
        // Starts at -1 because 0 is a real clip, the unrated one. A second visible clip ends the
        // search with -1 too, so two overlapping ratings cannot pass for one.
        int shown = -1;
        for (int star = 0; star <= 5; ++star) {
            auto* clip = at(tile(n, "starLvl" + std::to_string(star)));
            if (clip != nullptr && visibleOnStage(*clip)) {
                if (shown != -1) {
                    return -1;
                }
                shown = star;
            }
        }
        return shown;
    }

    // The one highlighted tile, 0 when none is and -1 when several are.
    int highlightedTile()
    {
        // Tiles count from 1, which leaves 0 free to mean that no tile is highlighted.
        int highlighted = 0;
        for (int n = 1; n <= kLessonCount; ++n) {
            auto* area = at(tile(n, "selectedPartArea"));
            if (area != nullptr && visibleOnStage(*area)) {
                if (highlighted != 0) {
                    return -1;
                }
                highlighted = n;
            }
        }
        return highlighted;
    }

    // The field must exist on the current frame: at() gives null for a name it does not find, and
    // this reads straight through the result.
    std::string stat(int n, const char* field) { return at(tile(n, field))->text; }

    // The number appears twice in the path, as in part3.part3Button.
    void tapTile(int n) { tap(tile(n, "part" + std::to_string(n) + "Button")); }

    // Looks at the values already flushed, not those merely set, so a test can tell whether a
    // choice was saved at once. Empty when the key was not flushed.
    std::optional<StoreValue> flushedSelection()
    {
        const auto& flushed = session().store().flushedValues();
        const auto it = flushed.find("lessonSelected");
        if (it == flushed.end()) {
            return std::nullopt;
        }
        return it->second;
    }
};

TEST_F(MainMenu, FirstRunShowsUnratedTilesWithLessonOneSelected)
{
    ASSERT_EQ(frame(), 2);
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("tile " + std::to_string(n));
        EXPECT_EQ(stat(n, "rightResumeStat"), "0");
        EXPECT_EQ(stat(n, "wrongResumeStat"), "0");
        EXPECT_EQ(stat(n, "skipResumeStat"), "0");
        EXPECT_EQ(shownStar(n), 0);
    }
    EXPECT_EQ(highlightedTile(), 1);
    EXPECT_EQ(course().run().selectedLesson, 1);
    // Restoring the selection writes nothing: the key appears only when a tile is tapped.
    EXPECT_FALSE(session().store().get("lessonSelected").has_value());
    tap("startButton");
    EXPECT_EQ(frame(), 5);
}

TEST_F(MainMenu, StoredCorrectCountPicksTheStarClip)
{
    struct Case {
        const char* score;
        int star;
    };
    // The first field alone decides the clip: 0 to 2 right give one star, 3 to 8 two, 9 and 10
    // three, 11 four. Five is what remains, so 12 gets it, but so do 13 and -1. How the other
    // answers split does not matter: 3|9|0 and 4|0|8 both give two.
    const Case cases[] = {
        {"0|0|12", 1}, {"1|5|6", 1},  {"2|10|0", 1}, {"3|9|0", 2},  {"4|0|8", 2},
        {"5|7|0", 2},  {"6|6|0", 2},  {"7|5|0", 2},  {"8|4|0", 2},  {"9|3|0", 3},
        {"10|2|0", 3}, {"11|1|0", 4}, {"12|0|0", 5}, {"13|0|0", 5}, {"-1|0|0", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        writeFile(scoreFile(1), c.score);
        relaunch();
        ASSERT_EQ(frame(), 2);
        EXPECT_EQ(shownStar(1), c.star);
        // The other tiles have no score and keep their unrated look.
        EXPECT_EQ(shownStar(2), 0);
    }
}

TEST_F(MainMenu, TilesShowStoredFieldsAsTheyStand)
{
    struct Case {
        int tile;
        const char* score;
        const char* right;
        const char* wrong;
        const char* skip;
        int star;
    };
    const Case cases[] = {
        {1, "11|1|0", "11", "1", "0", 4},
        // A first field that is no number rates as nothing right.
        {2, "abc|2|3", "abc", "2", "3", 1},
        {3, "", "0", "0", "0", 0},
        // Missing fields keep the authored counts.
        {4, "7", "7", "0", "0", 2},
        {5, "9|4|1", "9", "4", "1", 3},
    };
    // Each case has a tile of its own, so the files can be written together and read by a single
    // relaunch.
    for (const auto& c : cases) {
        writeFile(scoreFile(c.tile), c.score);
    }
    relaunch();
    for (const auto& c : cases) {
        SCOPED_TRACE("tile " + std::to_string(c.tile) + " \"" + c.score + "\"");
        EXPECT_EQ(stat(c.tile, "rightResumeStat"), c.right);
        EXPECT_EQ(stat(c.tile, "wrongResumeStat"), c.wrong);
        EXPECT_EQ(stat(c.tile, "skipResumeStat"), c.skip);
        EXPECT_EQ(shownStar(c.tile), c.star);
    }
}

TEST_F(MainMenu, TappingATileMovesTheHighlightAndStoresItAtOnce)
{
    tapTile(3);
    EXPECT_EQ(highlightedTile(), 3);
    EXPECT_EQ(course().run().selectedLesson, 3);
    // The test does not call flush(), so a value found here was written out by the tap itself.
    ASSERT_TRUE(flushedSelection().has_value());
    EXPECT_EQ(storeToInt(flushedSelection()), 3);

    tapTile(5);
    EXPECT_EQ(highlightedTile(), 5);
    EXPECT_EQ(course().run().selectedLesson, 5);
    EXPECT_EQ(storeToInt(flushedSelection()), 5);

    tapTile(1);
    EXPECT_EQ(highlightedTile(), 1);
    EXPECT_EQ(storeToInt(flushedSelection()), 1);
}

TEST_F(MainMenu, TappedTileSurvivesARelaunch)
{
    tapTile(3);
    relaunch();
    EXPECT_EQ(highlightedTile(), 3);
    EXPECT_EQ(course().run().selectedLesson, 3);
    tap("startButton");
    // Frame 165 is the first screen of lesson 3, as frame 5 is that of lesson 1.
    EXPECT_EQ(frame(), 165);
}

TEST_F(MainMenu, StoredSelectionIsRestoredByValue)
{
    struct Case {
        const char* name;
        StoreValue stored;
        int tile;
    };
    // 0 and false fall back to lesson 1. Otherwise a value picks the lesson it equals, whatever
    // its type, so the text 3 picks tile 3. Numbers that match no lesson end on 5: 7 does, and so
    // does 2.5, which is not cut down to 2.
    const Case cases[] = {
        {"7", StoreValue{7.0}, 5},
        {"0", StoreValue{0.0}, 1},
        {"false", StoreValue{false}, 1},
        {"empty text", StoreValue{std::string{}}, 1},
        {"2", StoreValue{2.0}, 2},
        {"4", StoreValue{4.0}, 4},
        {"text 3", StoreValue{std::string{"3"}}, 3},
        // Compared by value, true equals 1.
        {"true", StoreValue{true}, 1},
        {"5", StoreValue{5.0}, 5},
        {"2.5", StoreValue{2.5}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session().store().set("lessonSelected", c.stored);
        // The value has to be flushed before the relaunch, since the next run reads what was
        // saved.
        session().store().flush();
        relaunch();
        EXPECT_EQ(highlightedTile(), c.tile);
        EXPECT_EQ(course().run().selectedLesson, c.tile);
        tap("startButton");
        EXPECT_EQ(frame(), baseFrame(c.tile));
        tap("homeButton");
        ASSERT_EQ(frame(), 2);
    }
}

TEST_F(MainMenu, ComingBackFromALessonZeroesItsStoredCounters)
{
    // The second pass goes on from the menu the first one came back to, with no relaunch between,
    // so it also shows that the lesson can be started again after Home.
    for (const bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey ? "Back key" : "Home");
        tap("startButton");
        ASSERT_EQ(frame(), 5);
        for (int k = 1; k <= 3; ++k) {
            tap("nextButton");
        }
        tap("nextToButton");
        tap("skipButton");
        tap("answer2Button");
        // Makes sure there is something to clear. Skipping question one is enough for that,
        // whichever way answer 2 is judged on the next question.
        ASSERT_GT(stored("E1Skip") + stored("E1Wrong"), 0);
        if (byBackKey) {
            // Back acts on the press alone and reports the key as handled; the Menu key, by
            // contrast, acts on release.
            EXPECT_TRUE(keyDown(kBackKeyCode));
        } else {
            tap("homeButton");
        }
        ASSERT_EQ(frame(), 2);
        EXPECT_EQ(stored("E1Right"), 0);
        EXPECT_EQ(stored("E1Wrong"), 0);
        EXPECT_EQ(stored("E1Skip"), 0);
        // The run keeps its own counts beside the stored ones, and both must be back at zero.
        EXPECT_EQ(course().run().lesson.wrong, 0);
        EXPECT_EQ(course().run().lesson.skipped, 0);
        // The lesson was left before its results, so no score was stored.
        EXPECT_EQ(file(scoreFile(1)), "<absent>");
        EXPECT_EQ(shownStar(1), 0);
    }
}

TEST_F(MainMenu, ResetClearsTheTilesButKeepsTheSelection)
{
    writeFile(scoreFile(2), "12|0|0");
    writeFile(scoreFile(4), "5|5|2");
    relaunch();
    // Tile 4 has a score and is also the selected one, so the reset has to clear its counts while
    // leaving its highlight.
    tapTile(4);
    tap("resetButton");
    // Reset takes two taps: the first asks, and this one confirms.
    tap("yesResetButton");
    ASSERT_EQ(frame(), 2);
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("tile " + std::to_string(n));
        EXPECT_EQ(stat(n, "rightResumeStat"), "0");
        EXPECT_EQ(stat(n, "wrongResumeStat"), "0");
        EXPECT_EQ(stat(n, "skipResumeStat"), "0");
        EXPECT_EQ(shownStar(n), 0);
    }
    EXPECT_EQ(highlightedTile(), 4);
    EXPECT_EQ(course().run().selectedLesson, 4);
}

// ---- Start-up, the splash and the options menu ------------------------------------

class StartUp : public CourseTest {
protected:
    void SetUp() override
    {
        // The base set-up must come first: it starts the app, and the time noted next stands for
        // the menu's first entry.
        CourseTest::SetUp();
        menuEnteredAt_ = session().scheduler.now();
    }

    // Moves the clock to `ms` after the first entry of the main menu.
    void waitUntil(std::int64_t ms) { session().scheduler.runUntil(menuEnteredAt_ + ms * 1000); }

    bool splashShown()
    {
        auto* s = at("splashScreen1");
        return s != nullptr && visibleOnStage(*s);
    }

    // A missing splash gives -1, which lies outside the range of opacity and so fails the
    // comparisons in the fade test instead of passing for a faded one.
    double splashAlpha()
    {
        auto* s = at("splashScreen1");
        return s != nullptr ? s->alpha : -1;
    }

    bool optionsShown()
    {
        auto* menu = at("options_mc");
        return menu != nullptr && visibleOnStage(*menu);
    }

    // Releases a key without pressing it, so that a test can look at the menu between the two
    // halves of a keystroke.
    void keyUp(int code) { session().keys.deliverKeyUp(code); }

    // In microseconds, which is why waitUntil() multiplies by 1000. A test that relaunches and
    // then uses waitUntil() must take it again.
    TimeUs menuEnteredAt_ = 0;
};

// The fade steps on display frames, so its opacity may lag the clock by one frame.
constexpr double kOneFrameOfFade = 1.0 / 60 + 1e-6;

TEST_F(StartUp, SplashCoversTheMenuThenFadesLinearlyAndHides)
{
    ASSERT_EQ(frame(), 2);
    EXPECT_TRUE(splashShown());
    EXPECT_DOUBLE_EQ(splashAlpha(), 1.0);
    waitUntil(kSplashMs - 10);
    EXPECT_TRUE(splashShown());
    EXPECT_DOUBLE_EQ(splashAlpha(), 1.0);

    const auto fadeMs = static_cast<std::int64_t>(kSplashFadeSeconds * 1000);
    for (const double part : {0.25, 0.5, 0.75}) {
        const auto ms = kSplashMs + static_cast<std::int64_t>(part * static_cast<double>(fadeMs));
        SCOPED_TRACE(std::to_string(ms) + " ms");
        waitUntil(ms);
        const double expected = 1.0 - part;
        EXPECT_TRUE(splashShown());
        EXPECT_GE(splashAlpha(), expected - 1e-6);
        // A fade that steps late can only be too opaque, so the slack is on this side. A quarter
        // of the way through, 0.75 is expected and up to about 0.767 accepted.
        EXPECT_LE(splashAlpha(), expected + kOneFrameOfFade);
    }
    waitUntil(kSplashOverMs + 50);
    EXPECT_FALSE(splashShown());
}

TEST_F(StartUp, LaterVisitsOfTheMenuShowNoSplash)
{
    struct Way {
        const char* leaveBy;
        const char* comeBackBy; // empty: the Back key
    };
    const Way ways[] = {
        {"startButton", "homeButton"},    {"startButton", ""},
        {"resetButton", "noResetButton"}, {"glossaryButton", ""},
        {"resetButton", "homeButton"},
    };
    // Lets the first splash run its course, so that one seen below could only come from a later
    // visit.
    waitUntil(kSplashOverMs + 100);
    for (const auto& way : ways) {
        SCOPED_TRACE(std::string(way.leaveBy) + " then " +
                     (*way.comeBackBy != 0 ? way.comeBackBy : "Back"));
        tap(way.leaveBy);
        if (*way.comeBackBy != 0) {
            tap(way.comeBackBy);
        } else {
            keyDown(kBackKeyCode);
        }
        ASSERT_EQ(frame(), 2);
        EXPECT_FALSE(splashShown());
        // Waits out a whole splash once more, because one that started late would not show at the
        // moment of entry.
        wait(kSplashOverMs + 100);
        EXPECT_FALSE(splashShown());
    }
}

TEST_F(StartUp, ComingBackDuringTheCoverShowsNoSplash)
{
    // Leaves while the splash still covers the menu at full opacity, before the fade has begun.
    waitUntil(500);
    tap("startButton");
    tap("homeButton");
    ASSERT_EQ(frame(), 2);
    EXPECT_FALSE(splashShown());
}

TEST_F(StartUp, LeavingThroughAboutBeforeTheDelayCancelsTheFade)
{
    // Before the delay ends, and after it ended while the menu was away.
    for (const std::int64_t backAt : {kSplashMs - 500, kSplashMs + 600}) {
        SCOPED_TRACE("back at " + std::to_string(backAt) + " ms");
        relaunch();
        // The relaunch entered the menu anew, so the times below must count from this entry and
        // not from the one in SetUp.
        menuEnteredAt_ = session().scheduler.now();
        waitUntil(500);
        // The About button sits inside the options menu, which has to be opened first.
        key(kMenuKeyCode);
        tap("options_mc.aboutButton");
        ASSERT_EQ(frame(), 402);
        // In the second case the splash delay runs out here, while the credits are showing, and
        // must not start a fade.
        waitUntil(backAt);
        keyDown(kBackKeyCode);
        ASSERT_EQ(frame(), 2);
        EXPECT_FALSE(splashShown());
        waitUntil(kSplashOverMs + 1000);
        EXPECT_FALSE(splashShown());
        // Visibility alone would not be enough: a fade could still be running on a splash that is
        // hidden.
        EXPECT_FALSE(course().screens().mainMenu.splashFading())
            << "a fade ran after the menu was left";
    }
}

TEST_F(StartUp, MenuKeyReleaseTogglesTheOptionsMenu)
{
    for (const int code : {kMenuKeyCode, 95}) {
        SCOPED_TRACE("key " + std::to_string(code));
        relaunch();
        EXPECT_FALSE(optionsShown());
        keyDown(code);
        EXPECT_FALSE(optionsShown()) << "a key press alone opened the menu";
        keyUp(code);
        EXPECT_TRUE(optionsShown());
        // A second press must not close the menu either; it toggles on release in both directions.
        keyDown(code);
        EXPECT_TRUE(optionsShown());
        keyUp(code);
        EXPECT_FALSE(optionsShown());
    }
}

TEST_F(StartUp, OtherKeysLeaveTheOptionsMenuAlone)
{
    // Includes the codes right beside the two that work, so a test for a range of keys instead of
    // exact codes would fail.
    for (const int code : {94, 96, 65, kMenuKeyCode + 1}) {
        SCOPED_TRACE("key " + std::to_string(code));
        key(code);
        EXPECT_FALSE(optionsShown());
    }
    // Opens the menu to check the other direction: unrelated keys must not close it.
    key(kMenuKeyCode);
    for (const int code : {94, 96, 65}) {
        key(code);
        EXPECT_TRUE(optionsShown());
    }
}

TEST_F(StartUp, AboutShowsTheCreditsAndTheMenuComesBackWithOptionsHidden)
{
    key(kMenuKeyCode);
    ASSERT_TRUE(optionsShown());
    tap("options_mc.aboutButton");
    EXPECT_EQ(frame(), 402);
    EXPECT_FALSE(optionsShown());
    // The Menu key does nothing away from the main menu.
    key(kMenuKeyCode);
    EXPECT_EQ(frame(), 402);
    tap("homeButton");
    ASSERT_EQ(frame(), 2);
    // The Menu key pressed on the credits must leave no trace, or the options would be open on
    // return.
    EXPECT_FALSE(optionsShown());
    key(kMenuKeyCode);
    EXPECT_TRUE(optionsShown());
}

TEST_F(StartUp, ExitEndsTheAppAtOnce)
{
    ASSERT_FALSE(session().exited());
    tap("exitTopButton");
    // Checked straight after the tap with no wait, so an exit put off to a later moment would
    // fail.
    EXPECT_TRUE(session().exited());
}

} // namespace
} // namespace su::test
