/*
 * Plays the reading pass of a lesson through taps, keys and a controlled clock, then checks the
 * frame, the icons, the sounds and the stored counters. The fixture walks from the menu past the
 * listening pass to the first of four reading screens, and its helpers work out which statement
 * button is right for the picture now showing. Several tests relaunch with a chosen seed, so that
 * a run with screens made ahead can be compared with one without. The last two tests leave the
 * course aside and check the shuffle function by itself, first with fixed draws and then by its
 * odds.
 */
#include <map>
#include <random>
#include <set>

#include "course_fixture.h"

#include "content/catalogue.h"
#include "course/phrase_player.h"
#include "lesson/reading_quiz.h"

namespace su::test {
namespace {

using Sounds = std::vector<std::string>;

// The statement button that answers each picture: button 1 carries picture 2's
// statement, button 2 picture 1's, buttons 3 and 4 their own pictures'.
constexpr int kButtonFor[] = {0, 2, 1, 3, 4};
// The inverse of kButtonFor, from button to picture. Swapping 1 and 2 undoes itself, so both
// tables hold the same numbers, but a different pairing would need two different ones.
constexpr int kPictureOn[] = {0, 2, 1, 3, 4};

class ReadingQuiz : public CourseTest {
protected:
    // From the main menu to reading screen 1 of lesson n, the picture quiz skipped.
    void toReading(int n = 1)
    {
        // Skipping the last listening question leads to the first reading screen. The ASSERT below
        // ends only this helper, so a test called from it still goes on after a failure.
        toLastListeningQuestion(n);
        tap("skipButton");
        ASSERT_EQ(frame(), readingFrame(n, 1));
        // The phrase delay of the skipped questions is still pending: let it sound first.
        wait(kPhraseDelayMs);
        // The result is dropped on purpose: reading the sounds also empties the list, and the
        // tests compare it exactly with what their own taps cause.
        sounds();
    }
    // The listening pass's last question of lesson n, the questions before it skipped.
    void toLastListeningQuestion(int n = 1)
    {
        startLesson(n);
        throughListenScreens();
        // The pass has eight questions, so seven skips leave the last one on show.
        skip(7);
    }
    int picture() { return course().screens().readingQuiz.picture(); }
    int rightButton() { return kButtonFor[picture()]; }
    // The next button round, which can never be the right one: 1 gives 2, and 4 gives 4 % 4 + 1 =
    // 1.
    int wrongButton() { return rightButton() % 4 + 1; }
    void tapStatement(int k) { tap("readButton" + std::to_string(k)); }
    bool shown(const std::string& path)
    {
        // An object that is missing from the current frame counts as not shown, so a check can
        // name icons without first asking whether they exist.
        auto* o = at(path);
        return o != nullptr && visibleOnStage(*o);
    }
    std::string tick(int k) { return "okIconReadMC" + std::to_string(k); }
    std::string cross(int k) { return "wrongIconReadMC" + std::to_string(k); }
    // The number of the one picture showing, 0 when none or several show.
    int pictureShowing()
    {
        int showing = 0;
        for (int p = 1; p <= 4; ++p) {
            if (shown("readImage" + std::to_string(p))) {
                if (showing != 0) {
                    return 0;
                }
                showing = p;
            }
        }
        return showing;
    }
};

TEST_F(ReadingQuiz, EachPictureShowsOnExactlyOneScreen)
{
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        relaunch(seed);
        toReading();
        // Four screens fill the set with four numbers only if no picture comes twice.
        std::set<int> seen;
        for (int i = 1; i <= 4; ++i) {
            ASSERT_EQ(frame(), readingFrame(1, i));
            const int p = pictureShowing();
            ASSERT_NE(p, 0) << "screen " << i << " shows one picture";
            EXPECT_EQ(p, picture());
            seen.insert(p);
            for (int k = 1; k <= 4; ++k) {
                EXPECT_FALSE(shown(tick(k)));
                EXPECT_FALSE(shown(cross(k)));
            }
            tap("skipButton");
        }
        EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
        EXPECT_EQ(frame(), resultsFrame(1));
    }
}

// The picture a screen made ahead shows, 0 when none or several.
int pictureIn(const DisplayObject& screen)
{
    // A second visible picture turns the number into -1, and further ones keep it there: pictures
    // 2 and 3 give 0, 2, -1, and the final max makes that 0. Only the visible flag is read,
    // because a screen made ahead is not on the stage.
    int showing = 0;
    for (int p = 1; p <= 4; ++p) {
        const DisplayObject* image = screen.find("readImage" + std::to_string(p));
        if (image != nullptr && image->visible) {
            showing = showing == 0 ? p : -1;
        }
    }
    return std::max(showing, 0);
}

TEST_F(ReadingQuiz, ScreensMadeAheadShowThePicturesAndMeaningsTheirEntriesWillShow)
{
    // The window makes each screen ahead from its preview: the pass's first screen before
    // its entry has shuffled, from the random numbers as they stand.
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        relaunch(seed);
        toReading();
        // The order this seed gives when no one has looked ahead. The second run with the same
        // seed must end with the same order, which shows that previews use up no random numbers.
        const auto unseen = course().screens().readingQuiz.order(); // nothing made ahead
        relaunch(seed);
        toLastListeningQuestion();
        for (int i = 1; i <= 4; ++i) {
            SCOPED_TRACE("screen " + std::to_string(i));
            const auto made = madeAhead(readingFrame(1, i));
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(madeAhead(readingFrame(1, i))->find("meaningText")->text,
                      made->find("meaningText")->text)
                << "looking ahead draws nothing";
            if (i == 1) {
                // The first reading screen is entered by skipping the listening question. For the
                // later ones the right statement was already tapped at the end of the previous
                // round, so only the wait remains.
                tap("skipButton");
            } else {
                wait(kReadingWaitMs);
            }
            ASSERT_EQ(frame(), readingFrame(1, i));
            EXPECT_EQ(pictureIn(*made), pictureShowing());
            // Fetched before the tap, since it has to foretell the meaning text which that tap
            // brings up.
            const auto tapAhead = course().previewShown();
            tapStatement(rightButton());
            EXPECT_FALSE(made->find("meaningText")->visible);
            EXPECT_EQ(made->find("meaningText")->text, at("meaningText")->text);
            EXPECT_EQ(tapAhead->find("meaningText")->text, at("meaningText")->text);
        }
        EXPECT_EQ(course().screens().readingQuiz.order(), unseen);
    }
}

TEST_F(ReadingQuiz, AnOrderMadeAheadThatADrawInBetweenChangedCostsTheEntryOnlyTheMaking)
{
    toLastListeningQuestion();
    const auto made = madeAhead(readingFrame(1, 1));
    ASSERT_NE(made, nullptr);
    // Numbers drawn after it was made, until the entry will draw another first picture.
    for (int n = 0; n < 100 && pictureIn(*madeAhead(readingFrame(1, 1))) == pictureIn(*made); ++n) {
        session().random.nextUnit();
    }
    tap("skipButton");
    ASSERT_EQ(frame(), readingFrame(1, 1));
    EXPECT_NE(pictureShowing(), pictureIn(*made));
    EXPECT_EQ(pictureShowing(), course().screens().readingQuiz.order().front());
    EXPECT_EQ(pictureIn(*course().previewShown()), pictureShowing());
    // Taken from the preview after the entry, which knows the real first picture; the stale one
    // made before must hold another text.
    const auto meaning = course().previewShown()->find("meaningText")->text;
    tapStatement(rightButton());
    EXPECT_EQ(at("meaningText")->text, meaning);
    EXPECT_NE(at("meaningText")->text, made->find("meaningText")->text);
}

TEST_F(ReadingQuiz, ARightFirstTapCountsOneAndTheNextScreenFollowsASecondLater)
{
    toReading();
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE("screen " + std::to_string(i));
        const int k = rightButton();
        tapStatement(k);
        EXPECT_TRUE(shown(tick(k)));
        EXPECT_EQ(sounds(), Sounds{"right"});
        EXPECT_EQ(stored("E1Right"), i);
        // Stopping one millisecond short and then adding the last one pins the wait to its exact
        // length.
        wait(kReadingWaitMs - 1);
        EXPECT_EQ(frame(), readingFrame(1, i));
        wait(1);
        EXPECT_EQ(frame(), i < 4 ? readingFrame(1, i + 1) : resultsFrame(1));
    }
    EXPECT_EQ(stored("E1Wrong"), 0);
}

TEST_F(ReadingQuiz, AWrongTapThenTheRightOneCountsOneWrongAndShowsBothIcons)
{
    toReading();
    // Both numbers are kept because they follow the picture: after the move wrongButton() would
    // answer for the next screen, while the check for a clean start needs the button crossed on
    // this one.
    const int wrong = wrongButton();
    const int right = rightButton();
    tapStatement(wrong);
    EXPECT_TRUE(shown(cross(wrong)));
    EXPECT_EQ(sounds(), Sounds{"wrong"});
    wait(3000);
    ASSERT_EQ(frame(), readingFrame(1, 1)) << "a wrong tap does not move";
    tapStatement(right);
    EXPECT_TRUE(shown(tick(right)));
    EXPECT_TRUE(shown(cross(wrong)));
    EXPECT_EQ(sounds(), Sounds{"right"});
    EXPECT_EQ(stored("E1Wrong"), 1);
    // A right tap after a wrong one earns no point; the screen has already been counted as wrong.
    EXPECT_EQ(stored("E1Right"), 0);
    wait(kReadingWaitMs - 1);
    EXPECT_EQ(frame(), readingFrame(1, 1));
    wait(1);
    EXPECT_EQ(frame(), readingFrame(1, 2));
    // The next screen starts clean.
    EXPECT_FALSE(shown(cross(wrong)));
    tapStatement(rightButton());
    EXPECT_EQ(stored("E1Right"), 1);
}

TEST_F(ReadingQuiz, TheSameWrongStatementTappedTwiceCountsTwice)
{
    toReading();
    const int wrong = wrongButton();
    tapStatement(wrong);
    tapStatement(wrong);
    EXPECT_EQ(stored("E1Wrong"), 2);
    EXPECT_EQ(sounds(), (Sounds{"wrong", "wrong"}));
    wait(2000);
    EXPECT_EQ(frame(), readingFrame(1, 1));
}

TEST_F(ReadingQuiz, AQuickSecondRightTapNeitherCountsNorMovesAgainOnAnyScreen)
{
    toReading();
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE("screen " + std::to_string(i));
        const int k = rightButton();
        tapStatement(k);
        wait(300);
        tapStatement(k);
        EXPECT_EQ(stored("E1Right"), i);
        EXPECT_EQ(sounds(), Sounds{"right"});
        // The remainder is measured from the first tap, so the move would come late here if the
        // second tap restarted the wait.
        wait(kReadingWaitMs - 300);
        ASSERT_EQ(frame(), i < 4 ? readingFrame(1, i + 1) : resultsFrame(1));
    }
    wait(2000);
    EXPECT_EQ(frame(), resultsFrame(1)) << "no second move after the last screen";
    EXPECT_EQ(stored("E1Right"), 4);
}

TEST_F(ReadingQuiz, AnotherStatementTappedWithinTheWaitCountsAsWrong)
{
    toReading();
    const int right = rightButton();
    const int wrong = wrongButton();
    tapStatement(right);
    wait(400);
    tapStatement(wrong);
    EXPECT_TRUE(shown(cross(wrong)));
    EXPECT_TRUE(shown(tick(right)));
    EXPECT_EQ(sounds(), (Sounds{"right", "wrong"}));
    EXPECT_EQ(stored("E1Right"), 1);
    EXPECT_EQ(stored("E1Wrong"), 1);
    wait(kReadingWaitMs - 400);
    EXPECT_EQ(frame(), readingFrame(1, 2));
}

TEST_F(ReadingQuiz, SkipWithinTheWaitCountsBothAndMovesOnce)
{
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE("screen " + std::to_string(i));
        relaunch();
        toReading();
        skip(i - 1);
        // The way here has already skipped listening questions and i - 1 reading screens, so the
        // test looks at the increase by one rather than at a fixed total.
        const int skips = stored("E1Skip");
        tapStatement(rightButton());
        wait(500);
        tap("skipButton");
        EXPECT_EQ(stored("E1Right"), 1);
        EXPECT_EQ(stored("E1Skip"), skips + 1);
        const int after = i < 4 ? readingFrame(1, i + 1) : resultsFrame(1);
        ASSERT_EQ(frame(), after);
        wait(2000);
        EXPECT_EQ(frame(), after);
    }
}

TEST_F(ReadingQuiz, LeavingWithinTheWaitShowsTheMenuAndNothingMovesAfterwards)
{
    for (const bool home : {true, false}) {
        SCOPED_TRACE(home ? "Home" : "Back");
        relaunch();
        toReading();
        tapStatement(rightButton());
        wait(500);
        if (home) {
            tap("homeButton");
        } else {
            key(kBackKeyCode);
        }
        ASSERT_EQ(frame(), kMainMenuFrame);
        wait(3000);
        EXPECT_EQ(frame(), kMainMenuFrame);
        // The right tap had been counted before leaving; going back to the menu clears the
        // lesson's counters.
        EXPECT_EQ(stored("E1Right"), 0);
        EXPECT_EQ(stored("E1Skip"), 0);
    }
}

TEST_F(ReadingQuiz, SkipOnTheLastScreenShowsTheResultsWithOneSkip)
{
    tap("startButton");
    throughListenScreens();
    answerListeningRight();
    answerReadingRight(3);
    ASSERT_EQ(frame(), readingFrame(1, 4));
    tap("skipButton");
    ASSERT_EQ(frame(), resultsFrame(1));
    EXPECT_EQ(stored("E1Skip"), 1);
    EXPECT_EQ(at("skipCounterText")->text, "1");
    // Eight listening answers and three reading answers; the skipped fourth screen adds to the
    // other counter.
    EXPECT_EQ(at("correctCounterText")->text, "11");
}

TEST_F(ReadingQuiz, EachStatementIsRightExactlyForItsPicture)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        relaunch(static_cast<std::uint64_t>(n));
        toReading(n);
        for (int i = 1; i <= 4; ++i) {
            const int p = picture();
            SCOPED_TRACE("picture " + std::to_string(p));
            for (int k = 1; k <= 4; ++k) {
                if (kPictureOn[k] != p) {
                    tapStatement(k);
                    EXPECT_TRUE(shown(cross(k))) << "button " << k;
                    EXPECT_FALSE(shown(tick(k))) << "button " << k;
                }
            }
            EXPECT_EQ(sounds(), (Sounds{"wrong", "wrong", "wrong"}));
            tapStatement(kButtonFor[p]);
            EXPECT_TRUE(shown(tick(kButtonFor[p])));
            EXPECT_EQ(sounds(), Sounds{"right"});
            wait(kReadingWaitMs);
        }
        EXPECT_EQ(frame(), resultsFrame(n));
        // Three wrong statements on each of four screens. The right tap that follows them scores
        // nothing, hence the zero below.
        EXPECT_EQ(stored("E1Wrong"), 12);
        EXPECT_EQ(stored("E1Right"), 0);
    }
}

TEST_F(ReadingQuiz, StatementsAndPicturesComeFromTheLessonsPhrases)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        relaunch();
        toReading(n);
        const auto& catalogue = courseContent().catalogue;
        for (int k = 1; k <= 4; ++k) {
            const auto* button = at("readButton" + std::to_string(k));
            ASSERT_NE(button->look, nullptr);
            ASSERT_EQ(button->look->paragraphs.size(), 1U) << "button " << k;
            EXPECT_EQ(button->look->paragraphs[0].text, catalogue.phrase(n, kPictureOn[k]).text)
                << "button " << k;
            // The four image objects are looked up on the first screen although one of them shows,
            // so hidden ones must exist there too. Images keep their own phrase number, while
            // statements go through kPictureOn.
            EXPECT_EQ(at("readImage" + std::to_string(k))->look->image,
                      catalogue.phrase(n, k).picture);
        }
    }
}

// A few fixed draws pin down the rounding: halves go up, so 0.5 on the last two pictures
// takes the second.
TEST(ReadingShuffle, FixedDrawsGiveTheirOrders)
{
    struct Case {
        double r;
        std::vector<int> order;
    };
    // A draw r picks index r * (n - 1), rounded, among the n pictures left. With 0.5: 1.5 goes up
    // to 2 and takes picture 3, then 1 takes 2 out of {1, 2, 4}, then 0.5 goes up to 1 and takes
    // 4.
    const Case cases[] = {
        {0.0, {1, 2, 3, 4}},
        {0.5, {3, 2, 4, 1}},
        {0.999999, {4, 3, 2, 1}},
        {0.25, {2, 3, 1, 4}}, // 0.75 goes up to 1, then 0.5 up to 1, then 0.25 down to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(shuffleReadingPictures([&] { return c.r; }), c.order);
    }
}

TEST(ReadingShuffle, FirstAndLastPicturesFollowTheQuizsOdds)
{
    std::mt19937_64 engine(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Large enough that even the rarest order is expected 96000 / 48 = 2000 times, so the
    // tolerances below lie far outside chance.
    constexpr int kDraws = 96000;
    std::map<int, int> first;
    std::map<int, int> last;
    std::map<std::vector<int>, int> orders;
    for (int d = 0; d < kDraws; ++d) {
        const auto order = shuffleReadingPictures([&] { return unit(engine); });
        ASSERT_EQ(std::set<int>(order.begin(), order.end()), (std::set<int>{1, 2, 3, 4}));
        ASSERT_EQ(order.size(), 4U);
        ++first[order.front()];
        ++last[order.back()];
        ++orders[order];
    }
    // Slot 0 is filler. Rounding gives the end places half the share of the inner ones: of 3r,
    // index 0 owns r below 1/6 and index 1 owns 1/6 to 1/2. Picture 1 comes last with 5/6 * 3/4 *
    // 1/2 = 5/16.
    const double firstOdds[] = {0, 1.0 / 6, 1.0 / 3, 1.0 / 3, 1.0 / 6};
    const double lastOdds[] = {0, 5.0 / 16, 3.0 / 16, 3.0 / 16, 5.0 / 16};
    for (int p = 1; p <= 4; ++p) {
        EXPECT_NEAR(first[p] / double{kDraws}, firstOdds[p], 0.01) << "first picture " << p;
        EXPECT_NEAR(last[p] / double{kDraws}, lastOdds[p], 0.01) << "last picture " << p;
    }
    EXPECT_EQ(orders.size(), 24U) << "every order can occur";
    // Taking the front picture each time costs 1/6 * 1/4 * 1/2 = 1/48, while the likeliest order
    // takes inner places: 1/3 * 1/2 * 1/2 = 1/12.
    const std::vector<int> rarest = {1, 2, 3, 4};
    const std::vector<int> likeliest = {2, 3, 1, 4};
    EXPECT_NEAR(orders[rarest] / double{kDraws}, 1.0 / 48, 0.005);
    EXPECT_NEAR(orders[likeliest] / double{kDraws}, 1.0 / 12, 0.005);
}

} // namespace
} // namespace su::test
