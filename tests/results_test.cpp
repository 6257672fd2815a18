/*
 * Plays whole lessons by tapping and waiting as a learner would, then checks what the results
 * screen shows, what is stored and what the next lesson or launch starts from. A short script of
 * letters stands for the answers of a run, and the fixture carries it out on the running course.
 * Calls have an order: the lesson has to be open on its first listen screen before a script is
 * played, and twelve steps are needed to reach the results. A relaunch keeps the data folder, so
 * state from an earlier run can be seen in a later one.
 */
#include <sstream>

#include "course_fixture.h"

#include "content/catalogue.h"
#include "lesson/picture_quiz.h"
#include "lesson/reading_quiz.h"

namespace su::test {
namespace {

// The texts are spelled out here rather than read from the course, so a reworded message fails
// until it is changed here too.
constexpr const char* kBand1 =
    "You need to practice more. You must repeat this lesson. I'm here for you and I will not go "
    "away unless you delete me. Cheer up! It's game time again!";
constexpr const char* kBand2 = "Obviously, you can do better than this. Try harder this time. The "
                               "most important thing is to keep on learning.";
constexpr const char* kBand3 = "Obviously, you can do better than this. Practice, practice, "
                               "practice! Remember, no pain no gain.";
constexpr const char* kBand4 = "You are about to master it completely. Practice, practice, "
                               "practice! Remember, no pain no gain.";
constexpr const char* kBand5 = "Practice makes perfect. Good rating. Let's keep on having fun!";
constexpr const char* kBand6 = "Perfect! Excellent rating. Let's keep on having fun!";

class LessonResults : public CourseTest {
protected:
    // Plays the running lesson from its first listen screen to its results, one step per
    // question: eight picture questions, then four reading screens. In a step, W is a wrong
    // tap, R the right one (followed by its wait, or half of it when Skip comes next) and
    // S a skip.
    void playRun(const std::string& script)
    {
        // Three taps pass the listen screens, and nextToButton then opens the first question.
        for (int k = 1; k <= 3; ++k) {
            tap("nextButton");
        }
        tap("nextToButton");
        std::istringstream steps(script);
        std::string step;
        for (int question = 1; steps >> step; ++question) {
            // Steps count from 1, so the ninth is the first reading screen, with its own taps and
            // its own wait.
            const bool reading = question > 8;
            for (std::size_t i = 0; i < step.size(); ++i) {
                const bool last = i + 1 == step.size();
                switch (step[i]) {
                case 'W':
                    // On the picture questions answer1Button is the right one each time; repeated
                    // W's tap the same wrong picture again.
                    reading ? tapWrongStatement() : tap("answer2Button");
                    break;
                case 'R':
                    reading ? tapRightStatement() : tap("answer1Button");
                    // In "RS" the 500 ms end before the answer's wait does, so the skip lands
                    // while the same question is still up. A full wait would move on and the skip
                    // would hit the next question.
                    wait(last ? (reading ? kReadingWaitMs : kAnswerWaitMs) : 500);
                    break;
                default:
                    tap("skipButton");
                }
            }
        }
    }
    std::string shownCounts()
    {
        return at("correctCounterText")->text + "," + at("wrongCounterText")->text + "," +
               at("skipCounterText")->text + "," + at("effectivenessPercentage")->text;
    }
};

TEST_F(LessonResults, EachRunShowsItsCountsPercentageAndMessageAndStoresThem)
{
    struct Case {
        const char* name;
        const char* script;
        const char* shown; // correct, wrong, skipped, percentage
        const char* message;
        const char* file;
    };
    // A right answer counts only at the first tap on its question, while each wrong tap counts.
    // The percentage is the right answers out of twelve, rounded down: 11 give 91. In the fourth
    // row the four plain R steps and the two RS steps make 6 right; both RS steps also count among
    // the 6 skips, so the counts may add up to more than twelve.
    const Case cases[] = {
        {"every question skipped", "S S S S S S S S S S S S", "0,0,12,0", kBand1, "0|0|12"},
        {"all right at the first tap", "R R R R R R R R R R R R", "12,0,0,100", kBand6, "12|0|0"},
        {"one wrong tap before a right one", "WR R R R R R R R R R R R", "11,1,0,91", kBand5,
         "11|1|0"},
        {"wrong taps, skips and skips within the wait", "S WS RS WWR R R WR S WS R RS R",
         "6,5,6,50", kBand3, "6|5|6"},
        {"a wrong tap on every question but three", "WWWR WR WR WR WR WR WR WR R R R WR",
         "3,11,0,25", kBand2, "3|11|0"},
        {"nine right, then three skipped after a wrong tap", "R R R R R R R R R WS WS WS",
         "9,3,3,75", kBand4, "9|3|3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        startLesson(2);
        playRun(c.script);
        // Stops here if the run ended elsewhere, since the texts read next belong to the results
        // screen.
        ASSERT_EQ(frame(), resultsFrame(2));
        EXPECT_EQ(shownCounts(), c.shown);
        EXPECT_EQ(at("messageLesson")->text, c.message);
        EXPECT_EQ(file("dataqvt-001-l2.txt"), c.file);
        // The screen reads the counts and leaves them as they are.
        const auto counts = std::to_string(stored("E1Right")) + "|" +
                            std::to_string(stored("E1Wrong")) + "|" +
                            std::to_string(stored("E1Skip"));
        EXPECT_EQ(counts, c.file);
    }
}

TEST_F(LessonResults, RepeatStartsTheSameLessonAgainFromZero)
{
    startLesson(4);
    playRun("R R R R R R R R R R R R");
    ASSERT_EQ(frame(), resultsFrame(4));
    tap("repeatLessonButton");
    EXPECT_EQ(frame(), baseFrame(4));
    // hearingFlag is 1 once the listening pass has begun, so it has to return to 0 with the
    // counters.
    for (const char* key : {"E1Right", "E1Wrong", "E1Skip", "hearingFlag"}) {
        EXPECT_EQ(stored(key), 0) << key;
    }
    // The zeros are not flushed yet; the new run must count from them all the same.
    const auto& flushed = session().store().flushedValues();
    ASSERT_NE(flushed.find("E1Right"), flushed.end());
    EXPECT_EQ(storeToInt(flushed.at("E1Right")), 12);
    // Counting on from the flushed values would show 12 right answers here instead of 0.
    playRun("WS S S S S S S S S S S S");
    ASSERT_EQ(frame(), resultsFrame(4));
    EXPECT_EQ(shownCounts(), "0,1,12,0");
    EXPECT_EQ(file("dataqvt-001-l4.txt"), "0|1|12");
}

// The latest score is kept, not the best: 11 of 12 is 91 %, which takes the tile from five stars
// to four.
TEST_F(LessonResults, AWorseSecondRunReplacesTheStoredScore)
{
    startLesson(1);
    playRun("R R R R R R R R R R R R");
    ASSERT_EQ(file("dataqvt-001-l1.txt"), "12|0|0");
    tap("homeButton");
    ASSERT_EQ(at("part1.rightResumeStat")->text, "12");
    tap("startButton");
    playRun("WR R R R R R R R R R R R");
    EXPECT_EQ(file("dataqvt-001-l1.txt"), "11|1|0");
    tap("homeButton");
    EXPECT_EQ(at("part1.rightResumeStat")->text, "11");
    EXPECT_EQ(at("part1.wrongResumeStat")->text, "1");
    EXPECT_TRUE(at("part1.starLvl4")->visible);
    EXPECT_FALSE(at("part1.starLvl5")->visible);
}

TEST_F(LessonResults, NextStartsTheFollowingLessonOrAfterTheLastThePromotion)
{
    struct Case {
        int lesson;
        int frameAfter;
        int selected;
    };
    const Case cases[] = {
        {1, baseFrame(2), 2}, {2, baseFrame(3), 3}, {3, baseFrame(4), 4},
        {4, baseFrame(5), 5}, {5, kPromoFrame, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("lesson " + std::to_string(c.lesson));
        relaunch();
        startLesson(c.lesson);
        // Leaves 5 right, 1 wrong and 6 skipped, so the zeros checked after Next can only come
        // from a reset.
        playRun("R S WR S R S R S R S R S");
        ASSERT_EQ(frame(), resultsFrame(c.lesson));
        tap("nextLessonButton");
        EXPECT_EQ(frame(), c.frameAfter);
        EXPECT_EQ(stored("lessonSelected"), c.selected);
        EXPECT_EQ(course().run().selectedLesson, c.selected);
        for (const char* key : {"E1Right", "E1Wrong", "E1Skip"}) {
            EXPECT_EQ(stored(key), 0) << key;
        }
        // The selection is flushed: the next launch preselects its tile.
        relaunch();
        // Checks all the tiles, so that an old selection left visible beside the new one fails
        // too.
        for (int n = 1; n <= kLessonCount; ++n) {
            EXPECT_EQ(at("part" + std::to_string(n) + ".selectedPartArea")->visible,
                      n == c.selected)
                << "tile " << n;
        }
    }
}

TEST_F(LessonResults, ClosingTheAppMidLessonLeavesNoCountsForTheNextRun)
{
    startLesson(3);
    // Into the listening pass, with a right answer, a wrong one and a skip counted.
    for (int k = 1; k <= 3; ++k) {
        tap("nextButton");
    }
    tap("nextToButton");
    tap("answer1Button");
    wait(kAnswerWaitMs);
    tap("answer3Button");
    // The wrong tap left question 2 open, so four skips cover questions 2 to 5. The listening pass
    // starts at question 5.
    for (int q = 2; q <= 5; ++q) {
        tap("skipButton");
    }
    ASSERT_EQ(stored("hearingFlag"), 1);
    relaunch();
    ASSERT_EQ(frame(), kMainMenuFrame);
    for (const char* key : {"E1Right", "E1Wrong", "E1Skip", "hearingFlag"}) {
        EXPECT_EQ(stored(key), 0) << key;
    }
    // Only the run's counts are dropped; lesson 3 stays selected, which is why Start opens it
    // again below.
    for (int n = 1; n <= kLessonCount; ++n) {
        EXPECT_EQ(at("part" + std::to_string(n) + ".selectedPartArea")->visible, n == 3)
            << "tile " << n;
    }
    tap("startButton");
    ASSERT_EQ(frame(), baseFrame(3));
    for (int k = 1; k <= 3; ++k) {
        tap("nextButton");
    }
    tap("nextToButton");
    EXPECT_TRUE(at("lessonLabel")->visible) << "the new run starts with the first pass";
    EXPECT_TRUE(at("progressBar2")->visible);
    EXPECT_FALSE(at("progressBar3")->visible);
    // One skip has to give exactly 1; counts carried over from the closed run would give 5 skips
    // and 1 wrong.
    tap("skipButton");
    EXPECT_EQ(stored("E1Skip"), 1);
    EXPECT_EQ(stored("E1Wrong"), 0);
}

} // namespace
} // namespace su::test
