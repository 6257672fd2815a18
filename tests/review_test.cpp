// The honest results screen and the review of a run's mistakes, driven through whole
// lessons on the headless platform.

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "content/catalogue.h"
#include "course_fixture.h"
#include "course_walker.h"
#include "drive.h"
#include "drive_state.h"
#include "lesson/picture_quiz.h"

namespace su::test {
namespace {

using json = nlohmann::json;

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the lessons' own flow keeps and reports, without the clock, the stage and the sounds.
// The channels that the audio device hands out (fl_SC, fl_SC_right, fl_SC_wrong) are
// numbered by play, so every sound played in between moves them on, as the clock moves on.
json kept(json state)
{
    for (const char* key : {"time", "stage", "sounds"}) {
        state.erase(key);
    }
    for (const char* key : {"fl_SC", "fl_SC_right", "fl_SC_wrong"}) {
        state["fields"].erase(key);
    }
    return state;
}

std::vector<std::string> soundNames(const json& state)
{
    std::vector<std::string> out;
    for (const auto& s : state.at("sounds")) {
        out.push_back(s.at("sound").get<std::string>());
    }
    return out;
}

class Review : public CourseTest {
protected:
    // Sends drive commands to the running session; each must succeed. Gives the answers
    // of its state commands.
    std::vector<json> drive(const std::vector<std::string>& commands)
    {
        DriveSession driver(session());
        std::vector<json> states;
        for (auto command : commands) {
            command = resolved(command, course());
            const json answer = json::parse(driver.handle(command));
            EXPECT_TRUE(answer.value("ok", false)) << command << ": " << answer.dump();
            if (command == "state") {
                states.push_back(answer);
            }
        }
        return states;
    }
    // The same commands on a fresh launch with a fresh data folder.
    std::vector<json> driveAfresh(const std::vector<std::string>& commands)
    {
        expectNoWiringMiss();
        session_.reset();
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            std::filesystem::remove_all(entry.path());
        }
        relaunch();
        return drive(commands);
    }

    const ReviewSheet& review() { return course().screens().results.review(); }
    bool shows(const std::string& path)
    {
        auto* o = at(path);
        return o != nullptr && visibleOnStage(*o);
    }
    const PhraseEntry& phrase(int k) { return courseContent().catalogue.phrase(1, k); }
    // Answers the question on the phrase showing right, after a wrong try when asked.
    void answerReview(bool wrongFirst)
    {
        const int k = review().shown().phrases.at(review().shown().at);
        tap("reviewSheet.reviewQuizButton");
        if (wrongFirst) {
            const int wrong = k == 1 ? 2 : 1;
            tap("reviewSheet.reviewAnswer" + std::to_string(wrong));
            EXPECT_TRUE(shows("reviewSheet.reviewCross" + std::to_string(wrong)));
            EXPECT_EQ(sounds(), std::vector<std::string>{kWrongSound});
        }
        tap("reviewSheet.reviewAnswer" + std::to_string(k));
        EXPECT_TRUE(shows("reviewSheet.reviewTick"));
        EXPECT_EQ(sounds(), std::vector<std::string>{kRightSound});
        wait(kAnswerWaitMs);
    }
};

TEST_F(Review, TheResultsShowTheMenusStarsAPictureOfTheBandAndRepeatFirstInTheLowBands)
{
    struct Case {
        const char* script;
        int stars;
        const char* picture;
        bool repeatFirst;
    };
    const Case cases[] = {
        {"SSSSSSSSSSSS", 1, "resultSeedling", true}, // 0 %, band 1
        {"RRRRSSSSSSSS", 2, "resultSeedling", true}, // 33 %, band 2
        {"RRRRRRSSSSSS", 2, "resultPlant", false},   // 50 %, band 3
        {"RRRRRRRRRSSS", 3, "resultPlant", false},   // 75 %, band 4
        {"RRRRRRRRRRRW", 4, "resultTrophy", false},  // 91 %, band 5
        {"RRRRRRRRRRRR", 5, "resultTrophy", false},  // 100 %, band 6
    };
    const auto primaryFill = at("startButton")->look->fill;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        driveAfresh(lessonOne(c.script));
        ASSERT_EQ(frame(), resultsFrame(1));
        int stars = 0;
        for (int s = 1; s <= 5; ++s) {
            stars += shows("resultStars.star" + std::to_string(s)) ? 1 : 0;
        }
        EXPECT_EQ(stars, c.stars);
        for (const char* picture : {"resultSeedling", "resultPlant", "resultTrophy"}) {
            EXPECT_EQ(shows(picture), std::string(picture) == c.picture) << picture;
        }
        const auto* repeat = at("repeatLessonButton");
        const auto* next = at("nextLessonButton");
        EXPECT_EQ(repeat->look->fill == primaryFill, c.repeatFirst);
        EXPECT_EQ(next->look->fill == primaryFill, !c.repeatFirst);
        EXPECT_EQ(repeat->look->paragraphs.at(0).text, "Repeat lesson");
        EXPECT_EQ(next->look->paragraphs.at(0).text, "Next lesson");
        EXPECT_EQ(repeat->x, 20);
        EXPECT_EQ(next->x, 248);
        // The menu shows as many stars for the score just saved.
        tap("homeButton");
        EXPECT_TRUE(shows("part1.starLvl" + std::to_string(c.stars)));
    }
}

TEST_F(Review, NoMistakesNoReview)
{
    drive(lessonOne("RRRRRRRRRRRR"));
    ASSERT_EQ(frame(), resultsFrame(1));
    EXPECT_FALSE(shows("reviewButton"));
    EXPECT_FALSE(shows("reviewSheet"));
}

TEST_F(Review, OneMissedAnswerReviewsItsPhraseWithRetryThenCloses)
{
    // A wrong tap on the third question of the listening pass.
    drive(lessonOne("RRRRRRWRRRRR"));
    ASSERT_TRUE(shows("reviewButton"));
    sounds();
    tap("reviewButton");
    ASSERT_TRUE(shows("reviewSheet"));
    EXPECT_EQ(review().shown().phrases, std::vector<int>{3});
    EXPECT_EQ(at("reviewSheet.reviewCount")->text, "Phrase 1 of 1");
    EXPECT_EQ(at("reviewSheet.reviewSpanish")->text, phrase(3).text);
    EXPECT_EQ(at("reviewSheet.reviewEnglish")->text, phrase(3).english);
    EXPECT_TRUE(shows("reviewSheet.reviewPicture3"));
    EXPECT_EQ(sounds(), std::vector<std::string>{phrase(3).sound});
    answerReview(true);
    EXPECT_FALSE(shows("reviewSheet"));
    EXPECT_EQ(frame(), resultsFrame(1));
    EXPECT_TRUE(shows("reviewButton")) << "the review may be opened again";
}

// A miss on a reading screen belongs to the phrase of the picture it showed, and a skip
// on a picture question to the question's phrase.
TEST_F(Review, AReadingMissCountsForThePhraseOfItsPicture)
{
    const auto states = drive(lessonOne("RRRRRRRRWRRR") + std::vector<std::string>{"state"});
    const int picture = states.at(0)["fields"]["shuffledImgArray"].at(0).get<int>();
    EXPECT_EQ(review().shown().phrases, std::vector<int>{}) << "closed until opened";
    tap("reviewButton");
    EXPECT_EQ(review().shown().phrases, std::vector<int>{picture});

    driveAfresh(lessonOne("RSRRRRRRRRRR"));
    tap("reviewButton");
    EXPECT_EQ(review().shown().phrases, std::vector<int>{2});
}

TEST_F(Review, TwelveMissedAnswersReviewEveryPhraseInLessonOrderWithFreshPlaces)
{
    drive(lessonOne("SSSSSSSSSSSS"));
    tap("reviewButton");
    ASSERT_EQ(review().shown().phrases, (std::vector<int>{1, 2, 3, 4}));
    std::set<std::pair<double, double>> cells;
    for (int k = 1; k <= 4; ++k) {
        ASSERT_TRUE(shows("reviewSheet"));
        EXPECT_EQ(at("reviewSheet.reviewCount")->text, "Phrase " + std::to_string(k) + " of 4");
        EXPECT_EQ(at("reviewSheet.reviewSpanish")->text, phrase(k).text);
        tap("reviewSheet.reviewQuizButton");
        EXPECT_FALSE(shows("reviewSheet.reviewEnglish"));
        EXPECT_TRUE(shows("reviewSheet.reviewPrompt"));
        cells.clear();
        for (int p = 1; p <= 4; ++p) {
            const auto* answer = at("reviewSheet.reviewAnswer" + std::to_string(p));
            ASSERT_TRUE(visibleOnStage(*answer));
            cells.insert({answer->x, answer->y});
        }
        EXPECT_EQ(cells.size(), 4u) << "each picture in a cell of its own";
        tap("reviewSheet.reviewAnswer" + std::to_string(k));
        wait(kAnswerWaitMs);
    }
    EXPECT_FALSE(shows("reviewSheet")) << "the last phrase closes the sheet";
}

TEST_F(Review, SpeakerAndSlowButtonShareTheLessonsLock)
{
    drive(lessonOne("SRRRRRRRRRRR"));
    sounds();
    tap("reviewButton");
    EXPECT_EQ(sounds(), std::vector<std::string>{phrase(1).sound});
    tap("reviewSheet.reviewSlowButton");
    EXPECT_TRUE(sounds().empty()) << "the phrase spoken on opening rests both buttons";
    wait(kRepeatLockMs);
    tap("reviewSheet.reviewSlowButton");
    EXPECT_EQ(sounds(), std::vector<std::string>{slowSound(phrase(1).sound)});
    wait(kRepeatLockMs - 1);
    tap("reviewSheet.reviewSpeakerButton");
    EXPECT_TRUE(sounds().empty());
    wait(1);
    tap("reviewSheet.reviewSpeakerButton");
    EXPECT_EQ(sounds(), std::vector<std::string>{phrase(1).sound});
}

// Done, Home and Back during the review leave the results screen as they do without it:
// the same frame, counters, stored values and files.
TEST_F(Review, DoneHomeAndBackDuringTheReviewActAsOnTheResults)
{
    const std::vector<std::string> reviewing = {"tap reviewButton",
                                                "tap reviewSheet.reviewQuizButton",
                                                "tap reviewSheet.reviewAnswer4", "wait 300"};
    struct Case {
        const char* name;
        std::vector<std::string> leave;
        std::vector<std::string> leaveResults; // the same move on the results alone
        int frame;
    };
    const Case cases[] = {
        {"Done", {"tap reviewSheet.reviewDoneButton"}, {}, resultsFrame(1)},
        {"Home", {"tap homeButton"}, {"tap homeButton"}, kMainMenuFrame},
        {"Back", {"key back"}, {"key back"}, kMainMenuFrame},
    };
    const auto run = lessonOne("SSRRRRRRRRRR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto without = driveAfresh(run + std::vector<std::string>{"state"} + c.leaveResults +
                                         std::vector<std::string>{"state"});
        const auto with = driveAfresh(run + std::vector<std::string>{"state"} + reviewing +
                                      c.leave + std::vector<std::string>{"state"});
        EXPECT_EQ(frame(), c.frame);
        EXPECT_FALSE(shows("reviewSheet"));
        EXPECT_EQ(kept(with.at(0)), kept(without.at(0)));
        EXPECT_EQ(kept(with.at(1)), kept(without.at(1)));
    }
}

// A run with the review before Repeat lesson plays on exactly as one without it: the
// same counters, stored values, files, frames, answer layouts and sounds.
TEST_F(Review, TheReviewChangesNothingOfTheLessonThatFollows)
{
    const auto run = lessonOne("WSRRRRSRRRWR");
    const std::vector<std::string> review = {
        "tap reviewButton",
        "tap reviewSheet.reviewQuizButton",
        "tap reviewSheet.reviewAnswer3",
        "tap reviewSheet.reviewAnswer1",
        waitCommand(kAnswerWaitMs),
        "tap reviewSheet.reviewSlowButton",
        waitCommand(kRepeatLockMs),
        "tap reviewSheet.reviewSlowButton",
        "tap reviewSheet.reviewDoneButton",
    };
    const std::vector<std::string> after = {"state",
                                            "tap repeatLessonButton",
                                            "state",
                                            "tap nextButton",
                                            "tap nextButton",
                                            "tap nextButton",
                                            "tap nextToButton",
                                            "tap answer1Button",
                                            waitCommand(kAnswerWaitMs),
                                            "state"};
    const auto without = driveAfresh(run + std::vector<std::string>{"state"} + after);
    const auto with = driveAfresh(run + std::vector<std::string>{"state"} + review + after);
    ASSERT_EQ(with.size(), without.size());
    for (std::size_t i = 0; i < with.size(); ++i) {
        EXPECT_EQ(kept(with[i]), kept(without[i])) << "state " << i;
        if (i >= 2) {
            EXPECT_EQ(soundNames(with[i]), soundNames(without[i])) << "state " << i;
            EXPECT_EQ(with[i]["stage"], without[i]["stage"]) << "state " << i;
        }
    }
}

} // namespace
} // namespace su::test
