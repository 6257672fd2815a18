#include <algorithm>

#include "course_fixture.h"

#include "content/catalogue.h"
#include "lesson/picture_quiz.h"

namespace su::test {
namespace {

class LessonFlow : public CourseTest {
protected:
    // Lesson 1 from the main menu to its last reading screen, the eleven questions before
    // it skipped.
    void toLastReadingScreen()
    {
        tap("startButton");
        throughListenScreens();
        skip(11);
    }
};

TEST_F(LessonFlow, StartsOnTheMainMenuWithTheSplash)
{
    EXPECT_EQ(frame(), 2);
    ASSERT_NE(at("splashScreen1"), nullptr);
    EXPECT_TRUE(at("splashScreen1")->visible);
    EXPECT_EQ(course().run().selectedLesson, 1);
}

TEST_F(LessonFlow, EveryLessonPlayedPerfectlyStoresTwelveRight)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        tap("part" + std::to_string(n) + ".part" + std::to_string(n) + "Button");
        tap("startButton");
        ASSERT_EQ(frame(), baseFrame(n));
        playLessonPerfectly();
        ASSERT_EQ(frame(), resultsFrame(n));
        EXPECT_EQ(at("correctCounterText")->text, "12");
        EXPECT_EQ(at("wrongCounterText")->text, "0");
        EXPECT_EQ(at("skipCounterText")->text, "0");
        EXPECT_EQ(at("effectivenessPercentage")->text, "100");
        EXPECT_EQ(at("messageLesson")->text,
                  "Perfect! Excellent rating. Let's keep on having fun!");
        EXPECT_EQ(file("dataqvt-001-l" + std::to_string(n) + ".txt"), "12|0|0");
        tap("homeButton");
        ASSERT_EQ(frame(), 2);
        const std::string tile = "part" + std::to_string(n);
        EXPECT_TRUE(at(tile + ".starLvl5")->visible);
        EXPECT_FALSE(at(tile + ".starLvl0")->visible);
        EXPECT_EQ(at(tile + ".rightResumeStat")->text, "12");
    }
}

TEST_F(LessonFlow, TwelveSkipsStoreZeroRightAndTwelveSkipped)
{
    tap("startButton");
    skipWholeLesson();
    ASSERT_EQ(frame(), resultsFrame(1));
    EXPECT_EQ(at("correctCounterText")->text, "0");
    EXPECT_EQ(at("skipCounterText")->text, "12");
    EXPECT_EQ(at("effectivenessPercentage")->text, "0");
    EXPECT_EQ(file("dataqvt-001-l1.txt"), "0|0|12");
}

TEST_F(LessonFlow, AResultsScreenMadeAheadShowsTheCountsItsEntryWillShow)
{
    // The window makes the screens ahead from previews; the results' counts come from the
    // run, so their preview must show them as the run stands, and the number the window
    // watches must change with every answer so that the preview is made again.
    // Eleven skips, then the last statement answered right: the wait before the results
    // is when the window makes them.
    toLastReadingScreen();
    const int before = course().screenAndAnswers();
    tapRightStatement();
    EXPECT_NE(course().screenAndAnswers(), before) << "the same screen, one answer later";
    const auto preview = madeAhead(resultsFrame(1));
    ASSERT_NE(preview, nullptr);
    wait(kReadingWaitMs);
    ASSERT_EQ(frame(), resultsFrame(1));
    for (const char* name : {"correctCounterText", "wrongCounterText", "skipCounterText",
                             "effectivenessPercentage", "messageLesson"}) {
        ASSERT_NE(preview->find(name), nullptr) << name;
        EXPECT_EQ(preview->find(name)->text, at(name)->text) << name;
    }
    EXPECT_EQ(at("skipCounterText")->text, "11");
    EXPECT_EQ(at("correctCounterText")->text, "1");
    // So low a score offers Repeat as the main choice: the two buttons trade styles.
    for (const char* name : {"repeatLessonButton", "nextLessonButton"}) {
        const Look& made = *preview->find(name)->look;
        const Look& shown = *at(name)->look;
        EXPECT_EQ(made.fill, shown.fill) << name;
        ASSERT_FALSE(shown.paragraphs.empty()) << name;
        EXPECT_EQ(made.paragraphs.front().size, shown.paragraphs.front().size) << name;
        EXPECT_EQ(made.paragraphs.front().color, shown.paragraphs.front().color) << name;
    }
    EXPECT_NE(at("repeatLessonButton")->look->fill, at("nextLessonButton")->look->fill);
}

TEST_F(LessonFlow, AResultsScreenMadeAheadHoldsWhatSkipAndTheSheetOfMistakesWillShow)
{
    // Skip on the last statement leads to the results at once, with no wait to make them
    // in; and the results' review sheet opens on the first phrase missed.
    toLastReadingScreen();
    ASSERT_EQ(frame(), readingFrame(1, 4));
    const auto preview = madeAhead(resultsFrame(1));
    ASSERT_NE(preview, nullptr);
    std::vector<std::string> texts;
    preview->forEach([&texts](DisplayObject& o) { texts.push_back(o.text); });
    tap("skipButton");
    ASSERT_EQ(frame(), resultsFrame(1));
    EXPECT_EQ(at("skipCounterText")->text, "12");
    EXPECT_NE(std::count(texts.begin(), texts.end(), "12"), 0) << "the count one skip on";
    const char* const sheetTexts[] = {"reviewSheet.reviewCount", "reviewSheet.reviewSpanish",
                                      "reviewSheet.reviewEnglish"};
    const int closed = course().screenAndAnswers();
    tap("reviewButton");
    for (const char* name : sheetTexts) {
        ASSERT_NE(preview->find(name), nullptr) << name;
        EXPECT_EQ(preview->find(name)->text, at(name)->text) << name;
    }
    // Open, the sheet's next phrase is what the screen showing holds, made again as the
    // sheet moves on.
    EXPECT_NE(course().screenAndAnswers(), closed);
    const auto& sheet = course().screens().results.review().shown();
    ASSERT_GE(sheet.phrases.size(), 2U);
    const auto next = course().previewShown();
    const int opened = course().screenAndAnswers();
    tap("reviewSheet.reviewQuizButton");
    tap("reviewSheet.reviewAnswer" + std::to_string(sheet.phrases.front()));
    wait(kAnswerWaitMs);
    ASSERT_EQ(sheet.at, 1U);
    EXPECT_NE(course().screenAndAnswers(), opened);
    for (const char* name : sheetTexts) {
        EXPECT_EQ(next->find(name)->text, at(name)->text) << name;
    }
}

TEST_F(LessonFlow, AMainMenuMadeAheadShowsTheScoresItsEntryWillShow)
{
    // From the results, the menu ahead is made after the score was saved: its tiles must
    // show the new score and stars, as the menu's entry then does.
    tap("startButton");
    skipWholeLesson();
    ASSERT_EQ(frame(), resultsFrame(1));
    const auto preview = madeAhead(2);
    ASSERT_NE(preview, nullptr);
    tap("homeButton");
    ASSERT_EQ(frame(), 2);
    std::vector<std::string> names = {"reviewCard.reviewDueText", "streakText"};
    for (int n = 1; n <= kLessonCount; ++n) {
        const std::string tile = "part" + std::to_string(n) + ".";
        for (const char* part : {"rightResumeStat", "wrongResumeStat", "skipResumeStat"}) {
            names.push_back(tile + part);
        }
        for (int star = 0; star <= 5; ++star) {
            const std::string path = tile + "starLvl" + std::to_string(star);
            ASSERT_NE(preview->find(path), nullptr) << path;
            EXPECT_EQ(preview->find(path)->visible, at(path)->visible) << path;
        }
    }
    for (const auto& name : names) {
        if (at(name) != nullptr) {
            ASSERT_NE(preview->find(name), nullptr) << name;
            EXPECT_EQ(preview->find(name)->text, at(name)->text) << name;
        }
    }
    EXPECT_EQ(preview->find("part1.skipResumeStat")->text, "12");
}

} // namespace
} // namespace su::test
