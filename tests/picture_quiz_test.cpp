/*
 * Plays the two-pass picture quiz through simulated taps and clock steps, then checks the frame
 * reached, the sounds made, the stored counters and the pass flags. Four questions are asked with
 * their phrase written out, then the same four again with the phrase hidden, and the reading quiz
 * follows. Tests use the fixture's helpers to reach a given visit and then act on it. A right tap
 * starts a wait that ends in a move, so many checks turn on what happens before, during and after
 * that wait. Reading the sound log empties it, which is why it is often read just to discard
 * earlier sounds.
 */
#include <array>
#include <map>
#include <set>

#include "course_fixture.h"

#include "content/catalogue.h"
#include "lesson/picture_quiz.h"

namespace su::test {
namespace {

// Sound names or handler names, in order.
using Names = std::vector<std::string>;

// Button 1 is the right picture on each question and buttons 2 to 4 are the wrong ones. The layout
// changes where the buttons stand, not what their names mean, so tests can tap by name without
// knowing the layout.
class PictureQuiz : public CourseTest {
protected:
    // From the main menu to question 1 of lesson n, through its four listen screens.
    void toFirstQuestion(int n = 1)
    {
        // The button sits inside a clip of the same stem, so lesson 3 gives the path
        // "part3.part3Button".
        const auto tile = "part" + std::to_string(n);
        tap(tile + "." + tile + "Button");
        startToFirstQuestion();
        // A fatal assertion in a helper returns from the helper alone; the calling test runs on
        // unless it checks HasFatalFailure.
        ASSERT_EQ(frame(), questionFrame(n, 1));
    }
    // Start on the main menu, then on through the listen screens of the selected lesson.
    void startToFirstQuestion()
    {
        tap("startButton");
        throughListenScreens();
        // Drops what the menu and listen screens played, so a test's first reading holds just the
        // quiz's own sounds.
        sounds();
    }
    // The question of a visit: 1 to 4 in the first pass, 5 to 8 in the listening pass.
    void toQuestion(int visit, int n = 1)
    {
        // Getting to a visit answers each earlier question right, so the stored right count is
        // already visit - 1 on arrival: toQuestion(4) leaves it at 3.
        toFirstQuestion(n);
        for (int i = 1; i < visit; ++i) {
            answerRight();
        }
        sounds();
    }
    // Waits out the full delay, so on return the next screen is showing and the phrase's sound has
    // been logged after "right".
    void answerRight()
    {
        tap("answer1Button");
        wait(kAnswerWaitMs);
    }
    const PhraseEntry& phrase(int n, int q) { return courseContent().catalogue.phrase(n, q); }
    // An object that is not on the stage counts as not shown, so a false result does not tell a
    // hidden object from an absent one.
    bool shown(const std::string& path)
    {
        auto* o = at(path);
        return o != nullptr && visibleOnStage(*o);
    }
    // The grid cell (0 top left, 1 top right, 2 bottom left, 3 bottom right) a button
    // stands in, or -1 when it stands in none.
    int cellOf(int button)
    {
        // Call this while a question shows: the button is used directly, without a null check. The
        // exact comparison asks that a button stand precisely on a cell's coordinates, not just
        // near them.
        const auto* b = at("answer" + std::to_string(button) + "Button");
        const auto& cells = courseContent().answerCells;
        for (int c = 0; c < 4; ++c) {
            if (b->x == cells[static_cast<std::size_t>(c)].x &&
                b->y == cells[static_cast<std::size_t>(c)].y) {
                return c;
            }
        }
        return -1;
    }
    std::int32_t storedHearingFlag() { return stored("hearingFlag"); }
};

TEST_F(PictureQuiz, AFirstRightTapShowsTheTickCountsOnceAndMovesOnASecondLater)
{
    toFirstQuestion();
    constexpr int after[] = {0, 2, 3, 4, 1}; // question 4 leads back to 1
    for (int q = 1; q <= 4; ++q) {
        SCOPED_TRACE("question " + std::to_string(q));
        ASSERT_EQ(frame(), questionFrame(1, q));
        EXPECT_FALSE(shown("okIconMC"));
        tap("answer1Button");
        EXPECT_TRUE(shown("okIconMC"));
        EXPECT_EQ(sounds(), Names{"right"});
        // The count runs on across the questions, so after question 3 it is 3.
        EXPECT_EQ(stored("E1Right"), q);
        EXPECT_EQ(stored("E1Wrong"), 0);
        // One millisecond short of the wait must not move; the next one must. The pair pins the
        // delay exactly.
        wait(kAnswerWaitMs - 1);
        EXPECT_EQ(frame(), questionFrame(1, q));
        wait(1);
        EXPECT_EQ(frame(), questionFrame(1, after[q]));
        sounds();
    }
}

TEST_F(PictureQuiz, AWrongTapThenTheRightOneCountsOneWrongAndNoRight)
{
    for (int wrong = 2; wrong <= 4; ++wrong) {
        SCOPED_TRACE("wrong picture " + std::to_string(wrong));
        // A fresh launch for each wrong picture, so the expected wrong count is 1 every round
        // instead of growing to 2 and 3.
        relaunch();
        toFirstQuestion();
        const auto icon = "wrong" + std::to_string(wrong) + "IconMC";
        tap("answer" + std::to_string(wrong) + "Button");
        EXPECT_TRUE(shown(icon));
        EXPECT_EQ(sounds(), Names{"wrong"});
        EXPECT_EQ(stored("E1Wrong"), 1);
        // A wrong tap must not start the wait that leads on, so the question still shows after
        // three seconds.
        wait(3000);
        ASSERT_EQ(frame(), questionFrame(1, 1)) << "a wrong tap does not move";
        tap("answer1Button");
        EXPECT_TRUE(shown("okIconMC"));
        EXPECT_TRUE(shown(icon)) << "the cross stays beside the tick";
        // The first tap decides: once a wrong picture has been tapped, the right one still leads
        // on but no longer counts as right.
        EXPECT_EQ(stored("E1Right"), 0);
        EXPECT_EQ(stored("E1Wrong"), 1);
        wait(kAnswerWaitMs - 1);
        EXPECT_EQ(frame(), questionFrame(1, 1));
        wait(1);
        EXPECT_EQ(frame(), questionFrame(1, 2));
        // The next question starts clean: its first right tap counts.
        tap("answer1Button");
        EXPECT_EQ(stored("E1Right"), 1);
    }
}

// A question's right answer counts at most once, but wrong taps have no such limit: three taps on
// one picture store 3 and sound three times.
TEST_F(PictureQuiz, EveryTapOnTheSameWrongPictureCounts)
{
    toFirstQuestion();
    for (int i = 0; i < 3; ++i) {
        tap("answer3Button");
    }
    EXPECT_EQ(stored("E1Wrong"), 3);
    EXPECT_EQ(sounds(), (Names{"wrong", "wrong", "wrong"}));
    EXPECT_EQ(frame(), questionFrame(1, 1));
}

TEST_F(PictureQuiz, AQuickSecondRightTapNeitherCountsNorMovesAgain)
{
    toFirstQuestion();
    tap("answer1Button");
    wait(300);
    tap("answer1Button");
    EXPECT_EQ(stored("E1Right"), 1);
    EXPECT_EQ(sounds(), Names{"right"});
    // This completes the wait measured from the first tap. Had the second tap restarted it, the
    // question would still be showing here.
    wait(kAnswerWaitMs - 300);
    ASSERT_EQ(frame(), questionFrame(1, 2));
    // A second wait begun at 300 ms would end 300 ms after the first move and carry the quiz on to
    // question 3; this pause would reveal it.
    wait(2000);
    EXPECT_EQ(frame(), questionFrame(1, 2)) << "only one move";
    EXPECT_EQ(stored("E1Right"), 1);
}

TEST_F(PictureQuiz, AWrongTapWithinTheWaitStillCountsAndTheMoveStillComes)
{
    toFirstQuestion();
    tap("answer1Button");
    wait(400);
    tap("answer2Button");
    EXPECT_TRUE(shown("wrong2IconMC"));
    EXPECT_EQ(sounds(), (Names{"right", "wrong"}));
    EXPECT_EQ(stored("E1Right"), 1) << "the right answer was counted first";
    EXPECT_EQ(stored("E1Wrong"), 1);
    // The wait runs from the right tap, so 400 ms plus this remainder makes it whole; the wrong
    // tap neither cancels nor prolongs it.
    wait(kAnswerWaitMs - 400);
    EXPECT_EQ(frame(), questionFrame(1, 2));
}

TEST_F(PictureQuiz, LeavingWithinTheWaitShowsTheMenuAndNothingMovesAfterwards)
{
    for (const bool home : {true, false}) {
        SCOPED_TRACE(home ? "Home" : "Back");
        relaunch();
        toQuestion(2);
        tap("answer1Button");
        wait(500);
        if (home) {
            tap("homeButton");
        } else {
            key(kBackKeyCode);
        }
        ASSERT_EQ(frame(), kMainMenuFrame);
        // Arriving at question 2 and the tap there had both counted a right answer, so 0 shows
        // that leaving resets the lesson's count.
        EXPECT_EQ(stored("E1Right"), 0);
        sounds();
        // Outlasts what was left of the wait, so a move or phrase still pending would show up on
        // the menu.
        wait(3000);
        EXPECT_EQ(frame(), kMainMenuFrame);
        EXPECT_EQ(sounds(), Names{}) << "no phrase sounds on the menu";
    }
}

TEST_F(PictureQuiz, SkipWithinTheWaitCountsBothAndMovesOnceBySkipJump)
{
    struct Case {
        int visit; // 1 to 4 first pass, 5 to 8 listening pass
        int frameAfter;
    };
    // Visits 4 and 8 matter most: Skip there goes back to question 1 or on to the reading quiz,
    // not to the next question.
    const Case cases[] = {
        {1, questionFrame(1, 2)}, {2, questionFrame(1, 3)}, {3, questionFrame(1, 4)},
        {4, questionFrame(1, 1)}, {8, readingFrame(1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("visit " + std::to_string(c.visit));
        relaunch();
        toQuestion(c.visit);
        // Taken before the tap because it depends on the visit: 0 on visit 1, 7 on visit 8.
        const int right = stored("E1Right");
        tap("answer1Button");
        wait(500);
        tap("skipButton");
        EXPECT_EQ(stored("E1Right"), right + 1);
        EXPECT_EQ(stored("E1Skip"), 1);
        ASSERT_EQ(frame(), c.frameAfter);
        // The right tap's wait had time left when Skip moved on. If it survived, it would fire now
        // and move a second time.
        wait(2000);
        EXPECT_EQ(frame(), c.frameAfter) << "the wait of the question left does not move";
    }
}

TEST_F(PictureQuiz, SkipOnQuestionTwoShowsQuestionThree)
{
    toQuestion(2);
    tap("answer4Button");
    tap("skipButton");
    EXPECT_EQ(frame(), questionFrame(1, 3));
    EXPECT_EQ(stored("E1Skip"), 1);
    EXPECT_EQ(stored("E1Wrong"), 1) << "a wrong tap before Skip still counts";
    EXPECT_EQ(stored("E1Right"), 1);
}

TEST_F(PictureQuiz, APerfectRunAsksEachQuestionTwiceTheSecondTimeByEarAlone)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        relaunch();
        toFirstQuestion(n);
        for (int visit = 1; visit <= 8; ++visit) {
            // Folds eight visits onto four questions: visits 1 to 4 give 1 to 4, visit 5 gives 1
            // again and visit 8 gives 4.
            const int q = (visit - 1) % 4 + 1;
            const bool listening = visit > 4;
            SCOPED_TRACE("question " + std::to_string(q) + (listening ? ", listening" : ""));
            ASSERT_EQ(frame(), questionFrame(n, q));
            EXPECT_EQ(shown("lessonLabel"), !listening);
            // The label carries the phrase in both passes; the listening pass hides it but does
            // not empty it.
            EXPECT_EQ(at("lessonLabel")->text, phrase(n, q).text);
            EXPECT_EQ(shown("progressBar2"), !listening);
            EXPECT_EQ(shown("progressBar3"), listening);
            if (q == 1) {
                EXPECT_EQ(shown("infoMessage2"), !listening);
                EXPECT_EQ(shown("infoMessage3"), listening);
            }
            EXPECT_EQ(at("answer1Button")->look->image, phrase(n, q).picture);
            std::set<std::string> pictures{phrase(n, q).picture};
            for (int b = 2; b <= 4; ++b) {
                const auto& image = at("answer" + std::to_string(b) + "Button")->look->image;
                // Wrong pictures keep the catalogue's order: button 2 shows distractor 0 and
                // button 4 shows distractor 2.
                EXPECT_EQ(image, phrase(n, q).distractors[static_cast<std::size_t>(b - 2)]);
                pictures.insert(image);
            }
            // The set drops duplicates, so a distractor equal to the right picture or to another
            // distractor would leave fewer than four.
            EXPECT_EQ(pictures.size(), 4U) << "four different pictures to choose from";
            answerRight();
            // Both passes add to one count, so a perfect run ends at 8, not at 4.
            EXPECT_EQ(stored("E1Right"), visit);
            EXPECT_EQ(sounds(), (Names{"right", phrase(n, q).sound}));
        }
        EXPECT_EQ(frame(), readingFrame(n, 1));
        EXPECT_EQ(stored("E1Right"), 8);
    }
}

TEST_F(PictureQuiz, SkipOnQuestionFourStartsTheListeningPassAsTheRightAnswerDoes)
{
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "Skip" : "right answer");
        relaunch();
        toQuestion(4);
        if (skip) {
            tap("skipButton");
        } else {
            answerRight();
        }
        for (int q = 1; q <= 4; ++q) {
            SCOPED_TRACE("listening question " + std::to_string(q));
            ASSERT_EQ(frame(), questionFrame(1, q));
            EXPECT_FALSE(shown("lessonLabel"));
            EXPECT_TRUE(shown("progressBar3"));
            EXPECT_FALSE(shown("progressBar2"));
            // Skip has to switch the pass as the end of the right answer's wait does; otherwise
            // question 1 would return with its phrase written out.
            EXPECT_EQ(course().run().lesson.listeningPass, 1);
            if (q == 1) {
                EXPECT_TRUE(shown("infoMessage3"));
            }
            answerRight();
        }
        EXPECT_EQ(frame(), readingFrame(1, 1));
    }
}

TEST_F(PictureQuiz, EachQuestionMadeAheadShowsTheHeaderOfThePassItsEntryWillShow)
{
    // From the first pass's last question the listening pass comes next, and is made first.
    toFirstQuestion();
    for (int visit = 1; visit <= 8; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        // Question 4 of the first pass leads back to question 1, and 0 marks the last visit, after
        // which there is no question to compare. Elsewhere the next question is one screen step
        // on.
        const int next = visit == 4 ? questionFrame(1, 1) : visit == 8 ? 0 : frame() + kScreenStep;
        if (next != 0) {
            ASSERT_EQ(course().screenAhead(0), next);
        }
        // Fetched before the answer, so that what was prepared under the old pass can be compared
        // with what the stage shows after entry.
        const auto made = next != 0 ? madeAhead(next) : nullptr;
        answerRight();
        if (made != nullptr) {
            ASSERT_EQ(frame(), next);
            EXPECT_EQ(made->find("stageHeader")->text, at("stageHeader")->text);
            EXPECT_EQ(made->find("lessonLabel")->visible, at("lessonLabel")->visible);
        }
    }
    EXPECT_EQ(at("stageHeader"), nullptr) << "on to the reading quiz";
}

TEST_F(PictureQuiz, SkipOnQuestionFourOfTheListeningPassShowsReadingScreenOne)
{
    toQuestion(8);
    tap("skipButton");
    EXPECT_EQ(frame(), readingFrame(1, 1));
    EXPECT_EQ(stored("E1Skip"), 1);
    // Entering question 4 of the listening pass already clears the stored flag, so it reads 0
    // however the question is left.
    EXPECT_EQ(stored("hearingFlag"), 0);
    EXPECT_EQ(course().run().lesson.listeningPass, 1) << "Skip leaves the field as the pass had it";
}

TEST_F(PictureQuiz, WhileQuestionFourShowsTheStoredFlagAndInfoButtonNameTheNextPass)
{
    toQuestion(4);
    EXPECT_EQ(storedHearingFlag(), 1);
    tap("infoButton2");
    EXPECT_TRUE(shown("infoMessage3"));
    answerRight();
    for (int q = 1; q <= 3; ++q) {
        answerRight();
    }
    ASSERT_EQ(frame(), questionFrame(1, 4));
    EXPECT_EQ(storedHearingFlag(), 0);
    // Both messages are hidden by hand, so that what shows next comes from the tap alone and not
    // from an earlier opening.
    at("infoMessage2")->visible = false;
    at("infoMessage3")->visible = false;
    tap("infoButton2");
    EXPECT_TRUE(shown("infoMessage2"));
    EXPECT_FALSE(shown("infoMessage3"));
}

// What the two passes hold at each moment: on every question's entry, and when the wait
// after question 4's right answer ends, just before the screen it leads to is entered.
TEST_F(PictureQuiz, TheTwoPassesHoldTheirFlagsAndSkipOffsetAtEveryMoment)
{
    // hearingSkipFlag is filled from listeningPassNext, field from listeningPass, stored from the
    // stored hearingFlag and skipJump from skipOffset.
    struct Moment {
        std::string name;
        int hearingSkipFlag;
        int field;
        int stored;
        int skipJump;
    };
    // The next-pass flag and the stored flag change on entering question 4, while the current
    // pass's field follows when the wait ends. A skip offset of 5 leads to the next question, -15
    // from question 4 back to question 1, and 10 on to the reading quiz.
    const std::vector<Moment> expected = {
        {"question 1, first pass", 0, 0, 0, 5},
        {"question 2, first pass", 0, 0, 0, 5},
        {"question 3, first pass", 0, 0, 0, 5},
        {"question 4, first pass", 1, 0, 1, -15},
        {"wait after question 4 ends, first pass", 1, 1, 1, -15},
        {"question 1, listening pass", 1, 1, 1, 5},
        {"question 2, listening pass", 1, 1, 1, 5},
        {"question 3, listening pass", 1, 1, 1, 5},
        {"question 4, listening pass", 0, 1, 0, 10},
        {"wait after question 4 ends, listening pass", 0, 0, 0, 10},
    };
    std::vector<Moment> seen;
    auto snapshot = [&] {
        // Moments are named by their position, and "extra" keeps a surplus one from indexing past
        // the table; the size check then reports it.
        const auto name = seen.size() < expected.size() ? expected[seen.size()].name : "extra";
        return Moment{name, course().run().lesson.listeningPassNext,
                      course().run().lesson.listeningPass, storedHearingFlag(),
                      course().run().lesson.skipOffset};
    };
    toFirstQuestion();
    auto& timeline = course().timeline();
    const auto previous = timeline.onFrameChanged;
    // The snapshot comes before the earlier handler is called, so it sees the state the wait left
    // before the next screen's entry can change it.
    timeline.onFrameChanged = [&, previous](int from, int to) {
        // Leaving question 4 happens once in each pass, which adds two moments to the eight
        // entries and makes the ten rows expected.
        if (from == questionFrame(1, 4)) {
            seen.push_back(snapshot());
        }
        previous(from, to);
    };
    for (std::size_t visit = 0; visit < 8; ++visit) {
        seen.push_back(snapshot());
        answerRight();
    }
    // The hook refers to locals of this test, so it must be gone before they are, as the fixture
    // outlives the test body.
    timeline.onFrameChanged = previous;
    ASSERT_EQ(frame(), readingFrame(1, 1));
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(seen[i].hearingSkipFlag, expected[i].hearingSkipFlag);
        EXPECT_EQ(seen[i].field, expected[i].field);
        EXPECT_EQ(seen[i].stored, expected[i].stored);
        EXPECT_EQ(seen[i].skipJump, expected[i].skipJump);
    }
}

TEST_F(PictureQuiz, EachQuestionWiresItsOwnHandlerOnceOnEveryAnswerButton)
{
    // Indexed by question, with slot 0 unused: question 1 gives "answer2ButtonOutClick" and
    // question 3 gives "answer2Button2OutClick".
    constexpr const char* suffix[] = {"", "", "1", "2", "3"};
    toFirstQuestion();
    for (int visit = 1; visit <= 8; ++visit) {
        const int q = (visit - 1) % 4 + 1;
        SCOPED_TRACE("visit " + std::to_string(visit));
        for (int b = 1; b <= 4; ++b) {
            const auto stem = "answer" + std::to_string(b) + "Button" + suffix[q];
            auto* button = at("answer" + std::to_string(b) + "Button");
            // Comparing the whole list, not looking for one name, also catches a handler wired
            // twice or left over from the previous question.
            EXPECT_EQ(button->click.names(), Names{stem + "OutClick"});
            EXPECT_EQ(button->rollOver.names(), Names{stem + "OutOver"});
            EXPECT_EQ(button->rollOut.names(), Names{stem + "Out"});
        }
        EXPECT_EQ(at("skipButton")->click.names(), Names{"skipButtonOutClick"});
        answerRight();
    }
}

// The right answer's cell and the layout number over many question entries, each entry
// checked against the layout table (top left, top right, bottom left, bottom right).
TEST_F(PictureQuiz, LayoutsAndTheRightAnswersCellEachComeAboutAQuarterOfTheTime)
{
    // Rows are layout numbers, with row 0 unused; columns are cells. Layout 1 puts button 4 top
    // left and the right answer top right. Button 1 stands in cells 1, 0, 2 and 3 for layouts 1 to
    // 4, so even layouts also mean even cells for the right answer.
    constexpr std::array<std::array<int, 4>, 5> buttonInCell = {{
        {0, 0, 0, 0},
        {4, 1, 2, 3},
        {1, 4, 3, 2},
        {3, 2, 1, 4},
        {4, 3, 2, 1},
    }};
    constexpr int kEntries = 4000;
    std::map<int, int> layouts;
    std::map<int, int> rightCells;
    const auto& offset = courseContent().answerIconOffset;
    // Home and Start lead to question 1 again without counting anything, so that no
    // entry waits on the store being written.
    for (int entry = 0; entry < kEntries && !HasFatalFailure(); ++entry) {
        startToFirstQuestion();
        ASSERT_EQ(frame(), questionFrame(1, 1));
        const int layout = static_cast<int>(course().screens().pictureQuiz.layout());
        ASSERT_GE(layout, 1);
        ASSERT_LE(layout, 4);
        ++layouts[layout];
        ++rightCells[cellOf(1)];
        for (int b = 1; b <= 4; ++b) {
            const int cell = cellOf(b);
            ASSERT_NE(cell, -1) << "button " << b << " stands outside the grid";
            ASSERT_EQ(
                buttonInCell[static_cast<std::size_t>(layout)][static_cast<std::size_t>(cell)], b)
                << "layout " << layout << ", cell " << cell;
            const auto* button = at("answer" + std::to_string(b) + "Button");
            // Icons are placed apart from their buttons, so each must have followed its button to
            // the new cell, at the shared offset.
            const auto* icon =
                at(b == 1 ? std::string("okIconMC") : "wrong" + std::to_string(b) + "IconMC");
            ASSERT_EQ(icon->x, button->x + offset.x) << "icon of button " << b;
            ASSERT_EQ(icon->y, button->y + offset.y) << "icon of button " << b;
        }
        tap("homeButton");
    }
    for (int i = 1; i <= 4; ++i) {
        // A share within 0.05 of a quarter means 800 to 1200 of the 4000 entries. For even,
        // independent draws the standard deviation is about 27, so chance alone will hardly fail
        // this. A layout that never came up reads as 0 from the map and fails.
        EXPECT_NEAR(layouts[i] / static_cast<double>(kEntries), 0.25, 0.05) << "layout " << i;
        EXPECT_NEAR(rightCells[i - 1] / static_cast<double>(kEntries), 0.25, 0.05)
            << "cell " << i - 1;
    }
}

} // namespace
} // namespace su::test
