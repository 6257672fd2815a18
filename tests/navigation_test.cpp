// Navigation on the whole course: the Back and Menu keys on every screen, Back handlers
// left over from screens left some other way, waits after right answers that must not
// outlive their screen, and taps that must act once however often a screen was entered.

#include <algorithm>
#include <functional>
#include <ostream>
#include <sstream>
#include <vector>

#include "content/catalogue.h"
#include "course/phrase_player.h"
#include "course_fixture.h"
#include "lesson/picture_quiz.h"
#include "lesson/reading_quiz.h"

namespace su::test {
namespace {

// The tables further down hold functions that take a Navigation&, and those functions live outside
// the class, so the fixture's protected helpers have to be made public for them. The helpers that
// use ASSERT return void, as the macro demands, and a failure in one ends only that helper;
// callers that must stop as well ask HasFatalFailure().
class Navigation : public CourseTest {
public:
    // The screen tables below drive the course through these.
    using CourseTest::course;
    using CourseTest::keyDown;
    using CourseTest::tap;
    using CourseTest::tapRightStatement;

    // From the main menu to the screen at `offset` from lesson n's base frame, by the
    // buttons a learner would use: Next through the listen screens, Skip beyond them.
    void walkLessonTo(int lesson, int offset)
    {
        // The lesson button is needed only when another lesson is selected, since Start opens
        // whichever one is.
        if (lesson != course().run().selectedLesson) {
            tap("part" + std::to_string(lesson) + ".part" + std::to_string(lesson) + "Button");
        }
        tap("startButton");
        const int target = baseFrame(lesson) + offset;
        // The cap of 30 taps keeps a button that leads astray from looping forever. The longest
        // walk, to offset 70, takes 16: four through the listen screens, eight skips through both
        // passes of the picture quiz and four through the reading quiz. The loop stops at the
        // first arrival, so offsets 25 to 40 mean the first pass.
        for (int step = 0; step < 30 && frame() != target; ++step) {
            const int at = frame() - baseFrame(lesson);
            // Offset 15 is the last listen screen and its button has a name of its own. For offset
            // 30 the taps are nextButton at 0, 5 and 10, nextToButton at 15, then skipButton at
            // 25.
            tap(at < 15 ? "nextButton" : at == 15 ? "nextToButton" : "skipButton");
        }
        ASSERT_EQ(frame(), target);
    }
    void reachPromotion()
    {
        // Only the last lesson's results lead on to the promotion screen, so the walk goes through
        // lesson 5.
        tap("part5.part5Button");
        tap("startButton");
        skipWholeLesson();
        tap("nextLessonButton");
        ASSERT_EQ(frame(), kPromoFrame);
    }
    void reachCredits()
    {
        // The About button sits inside the options menu, which has to be opened first. A key up is
        // enough, because the menu toggles on the release and not on the press.
        session().keys.deliverKeyUp(kMenuKeyCode);
        tap("options_mc.aboutButton");
        ASSERT_EQ(frame(), kCreditsFrame);
    }
    void keyUp(int code) { session().keys.deliverKeyUp(code); }
    // Lists the key-down listeners by name, so a handler registered twice or left behind by an
    // earlier screen shows up in a comparison.
    std::vector<std::string> backHandlers() { return session().keys.keyDown.names(); }
    // The options menu listens for key up, a separate list from the Back handlers, so neither
    // check can mask the other.
    bool menuKeyHandled() { return session().keys.keyUp.contains("fl_OptionsMenuHandler"); }
    bool optionsShown() { return at("options_mc")->visible; }

    // Everything a learner could see: each object's place, visibility, opacity and text.
    std::string stageSnapshot()
    {
        // One line per object with its path in front, so an object added, removed or moved
        // elsewhere in the tree also changes the text. Properties not written here can change
        // without being noticed.
        std::ostringstream out;
        session().root().forEach([&out](DisplayObject& o) {
            out << pathOf(o) << ' ' << o.visible << ' ' << o.x << ',' << o.y << ' ' << o.alpha
                << ' ' << displayText(o) << '\n';
        });
        return out.str();
    }
};

// Every screen that a jump from the main menu or from a lesson reaches.
struct Screen {
    // Becomes part of the test's name through screenName, so it must be unique within the suite
    // and hold only letters, digits and underscores.
    std::string what;
    // Starts from the main menu, where the fixture stands when a test begins.
    std::function<void(Navigation&)> reach;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Screen.
// It makes a failure show the screen's name in place of the raw bytes of the struct.
void PrintTo(const Screen& s, std::ostream* os)
{
    *os << s.what;
}

class ScreenCase : public Navigation, public ::testing::WithParamInterface<Screen> {
protected:
    void reach()
    {
        // A walk that fails or never leaves the menu must be reported here: on the menu itself
        // Back ends the app and the Menu key works, the opposite of what the tests expect
        // elsewhere.
        GetParam().reach(*this);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(frame(), kMainMenuFrame);
    }
};

// The one-page glossary is not in this list because Back ends the app there; everyScreenButTheMenu
// adds it for the Menu key tests.
std::vector<Screen> everyScreenWithBack()
{
    std::vector<Screen> out;
    // Offsets 0 to 15 are the listen screens, 25 to 40 the picture questions, 50 to 65 the reading
    // questions and 70 the results. No button lands on 20 or 45.
    for (int offset : {0, 5, 10, 15, 25, 30, 35, 40, 50, 55, 60, 65, 70}) {
        // The offset is captured by value, since the function runs long after this loop has ended.
        out.push_back({"Lesson1Offset" + std::to_string(offset),
                       [offset](Navigation& n) { n.walkLessonTo(1, offset); }});
    }
    // Lesson 5 also covers a start that first has to select another lesson.
    out.push_back({"Lesson5Question1", [](Navigation& n) { n.walkLessonTo(5, 25); }});
    out.push_back({"Reset401", [](Navigation& n) { n.tap("resetButton"); }});
    out.push_back({"Credits402", [](Navigation& n) { n.reachCredits(); }});
    out.push_back({"Promotion403", [](Navigation& n) { n.reachPromotion(); }});
    out.push_back({"Glossary404", [](Navigation& n) { n.tap("glossaryButton"); }});
    return out;
}

std::string screenName(const ::testing::TestParamInfo<Screen>& info)
{
    return info.param.what;
}

using BackKey = ScreenCase;

// keyDown returns true when a handler cancelled the key's default action. The first Back is taken
// by the screen's handler, which goes to the menu and removes itself; the second finds no handler,
// so the default action ends the app.
TEST_P(BackKey, ShowsTheMainMenuAndLeavesNoBackHandler)
{
    reach();
    EXPECT_TRUE(keyDown(kBackKeyCode)) << "the system's own Back action was not cancelled";
    EXPECT_EQ(frame(), kMainMenuFrame);
    EXPECT_FALSE(session().exited());
    EXPECT_TRUE(backHandlers().empty());
    EXPECT_TRUE(menuKeyHandled());

    EXPECT_FALSE(keyDown(kBackKeyCode));
    EXPECT_TRUE(session().exited()) << "the next Back on the menu must leave the app";
}

INSTANTIATE_TEST_SUITE_P(Screens, BackKey, ::testing::ValuesIn(everyScreenWithBack()), screenName);

TEST_F(Navigation, ScreensAheadComeNearestFirstAndEachOnce)
{
    // What the window makes ready while idle: where the screen showing leads (from the
    // main menu the selected lesson, the glossary, the credits and the reset), the next
    // two screens, then the screens most others lead to, then every other screen once,
    // never the one showing.
    struct Case {
        int offset; // from lesson 1's base frame, or -1 for the main menu
        std::vector<int> first;
    };
    // Only the head of each list is spelled out, five entries per case; the rest is checked
    // further down as a set, where order does not matter.
    const Case cases[] = {
        {-1, {listenFrame(1, 1), kGalleryFrame, kCreditsFrame, kResetFrame, listenFrame(1, 2)}},
        {15,
         {questionFrame(1, 1), questionFrame(1, 2), kMainMenuFrame, kGalleryFrame, kCreditsFrame}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Each case starts from a fresh launch, so the walk of one cannot affect what lies ahead
        // in the next.
        relaunch();
        wait(kSplashOverMs + 500);
        if (c.offset >= 0) {
            walkLessonTo(1, c.offset);
        }
        const int current = frame();
        std::vector<int> ahead;
        // screenAhead gives 0 past the end of its list, which is what stops the loop.
        for (int n = 0; course().screenAhead(n) != 0; ++n) {
            ahead.push_back(course().screenAhead(n));
        }
        // Without this guard the range built on the next line could run past the end of a short
        // list.
        ASSERT_GE(ahead.size(), c.first.size());
        EXPECT_EQ(std::vector<int>(ahead.begin(), ahead.begin() + c.first.size()), c.first);
        std::vector<int> scripted;
        for (int f = 1; f <= kTotalFrames; ++f) {
            // The expected set is every frame that has a script, less the one showing.
            if (f != current && course().timeline().hasScript(f)) {
                scripted.push_back(f);
            }
        }
        // Sorting comes after the check of the order, which it destroys. Comparing with the
        // ascending list then proves two things at once: a missing screen makes the list shorter
        // and a repeated one makes it longer.
        std::sort(ahead.begin(), ahead.end());
        EXPECT_EQ(ahead, scripted);
    }
    // Another lesson selected is where Start leads, and the window is told to look again.
    relaunch();
    wait(kSplashOverMs + 500);
    // Selecting a lesson leaves the frame as it was, so this value has to change for the window to
    // notice.
    const int before = course().screenAndAnswers();
    tap("part3.part3Button");
    ASSERT_EQ(frame(), kMainMenuFrame);
    EXPECT_NE(course().screenAndAnswers(), before);
    EXPECT_EQ(course().screenAhead(0), listenFrame(3, 1));
}

TEST_F(Navigation, BackOnTheMainMenuRightAfterStartEndsTheApp)
{
    ASSERT_EQ(frame(), kMainMenuFrame);
    EXPECT_FALSE(keyDown(kBackKeyCode));
    EXPECT_TRUE(session().exited());
}

// The frame is set straight on the timeline. No handler takes Back here, so it behaves as on the
// main menu and not as on the other screens.
TEST_F(Navigation, BackOnTheOnePageGlossaryEndsTheApp)
{
    course().timeline().gotoAndStop(kOnePageGlossaryFrame);
    ASSERT_EQ(frame(), kOnePageGlossaryFrame);
    EXPECT_FALSE(keyDown(kBackKeyCode));
    EXPECT_TRUE(session().exited());
}

TEST_F(Navigation, OtherKeysLeaveBackHandlersAndTheScreenAlone)
{
    walkLessonTo(1, 5);
    // False here means only that nothing cancelled the key. Unlike Back, these keys have no
    // default action that ends the app, as the last check confirms.
    for (int code : {kMenuKeyCode, 95, 4, 27}) {
        EXPECT_FALSE(keyDown(code)) << code;
    }
    EXPECT_EQ(frame(), baseFrame(1) + 5);
    EXPECT_EQ(backHandlers(), (std::vector<std::string>{"handleOnKeyDown"}));
    EXPECT_FALSE(session().exited());
}

// ------------------------------------------------------------ left-over Back handlers

struct WayOut {
    std::string what;
    // The way out must use buttons and not Back, because Back would use up the very handler the
    // test needs to find left over.
    std::function<void(Navigation&)> leave; // from the main menu, out and back to it
};

void PrintTo(const WayOut& w, std::ostream* os)
{
    *os << w.what;
}

class LeftOverBack : public Navigation, public ::testing::WithParamInterface<WayOut> {};

// The on-screen buttons return to the menu without removing the Back handler of the screen they
// leave. That handler then swallows the first Back on the menu, and only the next one reaches the
// default action.
TEST_P(LeftOverBack, FirstBackOnTheMenuChangesNothingAndTheSecondEndsTheApp)
{
    GetParam().leave(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(frame(), kMainMenuFrame);
    // With no handler left over the first Back would end the app, so the rest of the test depends
    // on this.
    ASSERT_FALSE(backHandlers().empty());
    const auto before = stageSnapshot();
    // Entering the menu again would leave the frame number the same, so the count of visits is
    // what reveals it.
    const auto visit = course().screenVisit();

    EXPECT_TRUE(keyDown(kBackKeyCode));
    EXPECT_FALSE(session().exited());
    EXPECT_EQ(frame(), kMainMenuFrame);
    EXPECT_EQ(course().screenVisit(), visit) << "the menu was entered again";
    EXPECT_EQ(stageSnapshot(), before);
    EXPECT_TRUE(backHandlers().empty());

    EXPECT_FALSE(keyDown(kBackKeyCode));
    EXPECT_TRUE(session().exited());
}

INSTANTIATE_TEST_SUITE_P(WaysOut, LeftOverBack,
                         ::testing::Values(WayOut{"LessonByHome",
                                                  [](Navigation& n) {
                                                      n.walkLessonTo(1, 30);
                                                      n.tap("homeButton");
                                                  }},
                                           WayOut{"ResultsByHome",
                                                  [](Navigation& n) {
                                                      n.walkLessonTo(1, 70);
                                                      n.tap("homeButton");
                                                  }},
                                           WayOut{"ResetByNo",
                                                  [](Navigation& n) {
                                                      n.tap("resetButton");
                                                      n.tap("noResetButton");
                                                  }},
                                           WayOut{"ResetByYes",
                                                  [](Navigation& n) {
                                                      n.tap("resetButton");
                                                      n.tap("yesResetButton");
                                                  }},
                                           WayOut{"CreditsByHome",
                                                  [](Navigation& n) {
                                                      n.reachCredits();
                                                      n.tap("homeButton");
                                                  }},
                                           WayOut{"GlossaryByHome",
                                                  [](Navigation& n) {
                                                      n.tap("glossaryButton");
                                                      n.tap("homeButton");
                                                  }},
                                           WayOut{"PromotionByHomeMini",
                                                  [](Navigation& n) {
                                                      n.reachPromotion();
                                                      n.tap("homeMiniButton");
                                                  }}),
                         [](const auto& info) { return info.param.what; });

TEST_F(Navigation, BackOnThePromotionScreenRunsBothHandlersAndShowsTheMenuOnce)
{
    tap("part5.part5Button");
    tap("startButton");
    playLessonPerfectly();
    ASSERT_EQ(frame(), resultsFrame(5));
    tap("nextLessonButton");
    ASSERT_EQ(frame(), kPromoFrame);
    // The lesson's handler is still registered when the promotion screen adds its own, so a single
    // Back reaches both.
    EXPECT_EQ(backHandlers(),
              (std::vector<std::string>{"handleOnKeyDown", "handleOnKeyDownPromo"}));
    const auto visit = course().screenVisit();

    EXPECT_TRUE(keyDown(kBackKeyCode));
    EXPECT_EQ(frame(), kMainMenuFrame);
    // Both handlers run for the one key, yet the count goes up by one and not by two.
    EXPECT_EQ(course().screenVisit(), visit + 1) << "the menu must be entered exactly once";
    EXPECT_TRUE(backHandlers().empty());
    // Lesson 5 was selected on the way here; coming back by Back from the promotion selects lesson
    // 1 again, and the loop below checks that its marker alone is visible.
    EXPECT_EQ(course().run().selectedLesson, 1);
    for (int n = 1; n <= kLessonCount; ++n) {
        EXPECT_EQ(at("part" + std::to_string(n) + ".selectedPartArea")->visible, n == 1) << n;
    }
    EXPECT_FALSE(session().exited());

    EXPECT_FALSE(keyDown(kBackKeyCode));
    EXPECT_TRUE(session().exited());
}

// ------------------------------------------------------------------------ Menu key

TEST_F(Navigation, MenuKeyTogglesTheOptionsMenuOnKeyUpOnly)
{
    // Two key codes work the menu. Each round begins and ends with it closed, so the second code
    // starts from the same state as the first.
    for (int code : {kMenuKeyCode, 95}) {
        SCOPED_TRACE(code);
        ASSERT_FALSE(optionsShown());
        keyDown(code);
        EXPECT_FALSE(optionsShown()) << "a key down toggled the options menu";
        keyUp(code);
        EXPECT_TRUE(optionsShown());
        keyDown(code);
        keyUp(code);
        EXPECT_FALSE(optionsShown());
    }
    // The neighbours of 95 show that the match is exact. Back is only released here, since
    // pressing it on the menu would end the app.
    for (int code : {94, 96, 82, kBackKeyCode}) {
        keyUp(code);
        EXPECT_FALSE(optionsShown()) << code;
    }
}

// Each round comes back to the menu four times. If every entry added a listener, two of them would
// toggle the menu open and shut again on one key, leaving it as it was.
TEST_F(Navigation, MenuKeyTogglesExactlyOnceAfterManyVisitsOfTheMenu)
{
    for (int round = 0; round < 4; ++round) {
        tap("glossaryButton");
        tap("homeButton");
        tap("resetButton");
        tap("noResetButton");
        tap("startButton");
        tap("homeButton");
        // This opens the options menu on the way, so the check after the loop also shows that it
        // is closed again on return.
        reachCredits();
        tap("homeButton");
    }
    ASSERT_EQ(frame(), kMainMenuFrame);
    ASSERT_FALSE(optionsShown());
    key(kMenuKeyCode);
    EXPECT_TRUE(optionsShown());
    key(95);
    EXPECT_FALSE(optionsShown());
}

using MenuKeyElsewhere = ScreenCase;

TEST_P(MenuKeyElsewhere, DoesNothing)
{
    // The listener must be gone as well as without effect, so the list is checked before the key
    // is sent.
    reach();
    EXPECT_FALSE(menuKeyHandled());
    const auto before = stageSnapshot();
    const int here = frame();
    key(kMenuKeyCode);
    key(95);
    EXPECT_EQ(frame(), here);
    EXPECT_EQ(stageSnapshot(), before);
}

std::vector<Screen> everyScreenButTheMenu()
{
    auto out = everyScreenWithBack();
    out.push_back({"OnePageGlossary405", [](Navigation& n) {
                       n.course().timeline().gotoAndStop(kOnePageGlossaryFrame);
                   }});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuKeyElsewhere, ::testing::ValuesIn(everyScreenButTheMenu()),
                         screenName);

// ------------------------------------------------------------ waits after right taps

struct RightThen {
    std::string what;
    int offset;                                // the screen answered, from the base frame
    std::function<void(Navigation&)> tapRight; // the right answer of that screen
    std::function<void(Navigation&)> leave;    // within the wait
};

// On the picture questions these tests visit, answer1Button is the right one; the right statement
// of a reading question is left to the fixture to find.
void rightPicture(Navigation& n)
{
    n.tap("answer1Button");
}
void rightStatement(Navigation& n)
{
    n.tapRightStatement();
}
void byHome(Navigation& n)
{
    n.tap("homeButton");
}
void byBack(Navigation& n)
{
    n.keyDown(kBackKeyCode);
}

void PrintTo(const RightThen& c, std::ostream* os)
{
    *os << c.what;
}

class RightAnswerThenLeave : public Navigation, public ::testing::WithParamInterface<RightThen> {};

TEST_P(RightAnswerThenLeave, TheMainMenuStays)
{
    const auto& c = GetParam();
    walkLessonTo(1, c.offset);
    c.tapRight(*this);
    // Long enough for the right answer to have set up its delayed jump, short enough that the jump
    // has not happened yet.
    wait(600);
    c.leave(*this);
    ASSERT_EQ(frame(), kMainMenuFrame);
    // Leaving must cancel the jump at once. The long wait that follows then gives any jump that
    // survived time to pull the learner off the menu.
    EXPECT_EQ(course().timeline().pendingDelayedJumps(), 0U);
    wait(5000);
    EXPECT_EQ(frame(), kMainMenuFrame);
}

INSTANTIATE_TEST_SUITE_P(Cases, RightAnswerThenLeave,
                         ::testing::Values(RightThen{"Question1ByHome", 25, rightPicture, byHome},
                                           RightThen{"Question4ByHome", 40, rightPicture, byHome},
                                           RightThen{"Question2ByBack", 30, rightPicture, byBack},
                                           RightThen{"Reading1ByHome", 50, rightStatement, byHome},
                                           RightThen{"Reading4ByBack", 65, rightStatement, byBack}),
                         [](const auto& info) { return info.param.what; });

struct DoubleTap {
    std::string what;
    int offset;
    std::function<void(Navigation&)> tapRight;
    // Counted from the lesson's base frame, like the offset.
    int landsOn;
    std::int64_t waitMs; // from the right tap to the move
};

void PrintTo(const DoubleTap& c, std::ostream* os)
{
    *os << c.what;
}

class TwoRightTaps : public Navigation, public ::testing::WithParamInterface<DoubleTap> {};

TEST_P(TwoRightTaps, AdvanceOneScreenAndCountOnce)
{
    const auto& c = GetParam();
    walkLessonTo(1, c.offset);
    const int right = stored("E1Right");
    c.tapRight(*this);
    wait(400); // within the wait;
    c.tapRight(*this);
    // Together with the 400 ms already passed this ends 1 ms before the move is due, counted from
    // the first tap.
    wait(c.waitMs - 400 - 1);
    EXPECT_EQ(frame(), baseFrame(1) + c.offset) << "the wait ended early";
    // A jump set up by the second tap would come due 401 ms into this wait, so a move of two
    // screens would show by its end.
    wait(3000);
    EXPECT_EQ(frame(), baseFrame(1) + c.landsOn);
    EXPECT_EQ(stored("E1Right"), right + 1);
}

// The fourth question of the first pass lands on 25, back at the first question for the second
// pass, while the fourth reading question lands on the results at 70.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwoRightTaps,
    ::testing::Values(DoubleTap{"Question1", 25, rightPicture, 30, kAnswerWaitMs},
                      DoubleTap{"Question4FirstPass", 40, rightPicture, 25, kAnswerWaitMs},
                      DoubleTap{"Reading1", 50, rightStatement, 55, kReadingWaitMs},
                      DoubleTap{"Reading4", 65, rightStatement, 70, kReadingWaitMs}),
    [](const auto& info) { return info.param.what; });

// ---------------------------------------------------------- one action per tap

TEST_F(Navigation, NextMovesExactlyOneScreenAfterTheLessonWasEnteredAgain)
{
    // If entering the lesson again added a second listener to the button, one tap would move two
    // screens: the first Next would land on offset 10 and not on 5.
    for (int entry = 0; entry < 3; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        tap("startButton");
        ASSERT_EQ(frame(), baseFrame(1));
        for (int k = 1; k <= 3; ++k) {
            tap("nextButton");
            EXPECT_EQ(frame(), baseFrame(1) + 5 * k);
        }
        tap("nextToButton");
        EXPECT_EQ(frame(), questionFrame(1, 1));
        if (entry == 0) {
            tap("homeButton");
        } else {
            keyDown(kBackKeyCode);
        }
        ASSERT_EQ(frame(), kMainMenuFrame);
        // Later rounds leave by Back, which uses up the handler itself; another Back after those
        // would end the app.
        if (entry == 0) {
            keyDown(kBackKeyCode); // takes the handler the Home button left behind
        }
    }
}

TEST_F(Navigation, EveryTapActsOnceOnEveryScreenOfBothPasses)
{
    tap("startButton");
    for (int k = 1; k <= 4; ++k) {
        wait(kPhraseDelayMs + 100);
        // Each comparison expects just the sounds since the one before, so a listener that ran
        // twice would show as a repeated entry.
        EXPECT_EQ(sounds(),
                  (std::vector<std::string>{courseContent().catalogue.phrase(1, k).sound}))
            << "listen screen " << k;
        tap(k < 4 ? "nextButton" : "nextToButton");
    }
    for (int pass = 1; pass <= 2; ++pass) {
        for (int q = 1; q <= 4; ++q) {
            SCOPED_TRACE("pass " + std::to_string(pass) + " question " + std::to_string(q));
            ASSERT_EQ(frame(), questionFrame(1, q));
            wait(kPhraseDelayMs + 100);
            EXPECT_EQ(sounds(),
                      (std::vector<std::string>{courseContent().catalogue.phrase(1, q).sound}));
            const int wrong = stored("E1Wrong");
            // A wrong answer stays on the question, so the right one can be tapped on the same
            // screen.
            tap("answer2Button");
            EXPECT_EQ(stored("E1Wrong"), wrong + 1);
            EXPECT_EQ(sounds(), (std::vector<std::string>{kWrongSound}));
            tap("answer1Button");
            EXPECT_EQ(sounds(), (std::vector<std::string>{kRightSound}));
            wait(kAnswerWaitMs);
        }
    }
    ASSERT_EQ(frame(), readingFrame(1, 1));
    for (int i = 1; i <= 4; ++i) {
        const int skips = stored("E1Skip");
        tap("skipButton");
        EXPECT_EQ(stored("E1Skip"), skips + 1);
        EXPECT_EQ(frame(), i < 4 ? readingFrame(1, i + 1) : resultsFrame(1));
    }
    // A right answer given after a wrong one on the same question is not counted as right, so
    // eight questions answered that way give 0 right and 2 x 4 = 8 wrong.
    EXPECT_EQ(stored("E1Right"), 0);
    EXPECT_EQ(stored("E1Wrong"), 8);
}

TEST_F(Navigation, RepeatLessonLeavesOneNextAndOneBackHandler)
{
    tap("startButton");
    skipWholeLesson();
    ASSERT_EQ(frame(), resultsFrame(1));
    tap("repeatLessonButton");
    ASSERT_EQ(frame(), baseFrame(1));
    // Repeating jumps back into the lesson from its own results with the handler still registered,
    // and it must not be there twice.
    EXPECT_EQ(backHandlers(), (std::vector<std::string>{"handleOnKeyDown"}));
    tap("nextButton");
    EXPECT_EQ(frame(), baseFrame(1) + 5);
    EXPECT_TRUE(keyDown(kBackKeyCode));
    EXPECT_FALSE(keyDown(kBackKeyCode));
    EXPECT_TRUE(session().exited());
}

} // namespace
} // namespace su::test
