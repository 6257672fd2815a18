// Spaced review across days: the schedule that finished lessons fill, the dates that move
// it, the streak, and the file that keeps them, driven through the drive protocol on the
// headless platform with the calendar set as --today sets it.

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "course_fixture.h"
#include "course_walker.h"
#include "drive.h"
#include "lesson/review_schedule.h"
#include "platform/calendar.h"
#include "screens/review_session_screen.h"
#include "storage/progress_files.h"

namespace su::test {
namespace {

using json = nlohmann::json;

// For dates the tests themselves write. A mistyped one fails the test and gives day 0; EXPECT is
// used because gtest's ASSERT macros cannot return from a function that has a result.
Day day(const char* date)
{
    const auto d = parseDate(date);
    EXPECT_TRUE(d) << date;
    return d.value_or(0);
}

TEST(ReviewDates, AreReadAndWrittenAsYearMonthDay)
{
    // A day is a count from 1970-01-01, which is 0. For 2000-03-01 that is 10957 days to the start
    // of 2000, then 31 for January and 29 for a leap February: 11017.
    EXPECT_EQ(parseDate("1970-01-01"), 0);
    EXPECT_EQ(parseDate("1970-01-02"), 1);
    EXPECT_EQ(parseDate("2000-03-01"), 11017);
    EXPECT_EQ(parseDate("2028-02-29"), day("2028-02-28") + 1);
    // Besides days and months that do not exist and dates before 1970, the form is strict: two
    // digits for month and day, dashes, no spaces. "+027-01-04" has the right length and is
    // refused for its sign.
    for (const char* bad :
         {"2027-02-29", "2027-13-01", "2027-00-10", "2027-01-32", "1969-12-31", "2027-1-04",
          "2027/01/04", " 2027-01-04", "2027-01-04 ", "", "+027-01-04", "20270104"}) {
        EXPECT_FALSE(parseDate(bad)) << bad;
    }
    for (const char* date : {"1970-01-01", "2027-01-04", "2028-02-29", "2100-12-31"}) {
        EXPECT_EQ(formatDate(day(date)), date);
    }
}

TEST(ReviewScheduleRules, BoxesAreDueAfterDoublingDaysAndTheLastKeepsItsInterval)
{
    const Day today = day("2027-01-04");
    ReviewSchedule schedule;
    // The flag says whether the phrase was missed in the lesson. Without a miss a new phrase skips
    // box 1 and starts in box 2, due in two days.
    schedule.enterFromLesson("hola", false, today);
    EXPECT_EQ(*schedule.find("hola"), (ScheduledPhrase{"hola", 2, today + 2}));
    // Up a box a right answer, to 32 days and no further.
    const int intervals[] = {4, 8, 16, 32, 32, 32};
    for (int i = 0; i < 6; ++i) {
        schedule.answeredRight("hola", today);
        // Box n waits 2^(n-1) days, counted from the day of the answer and not from the old due
        // date. The first pass gives box 3 and today + 4; from the fourth on it stays in box 6
        // with 32 days.
        EXPECT_EQ(schedule.find("hola")->box, std::min(3 + i, kReviewBoxes));
        EXPECT_EQ(schedule.find("hola")->due, today + intervals[i]) << i;
    }
    // One wrong answer drops the phrase from the last box straight to the first, due the next day,
    // rather than one box down.
    schedule.answeredWrong("hola", today + 40);
    EXPECT_EQ(*schedule.find("hola"), (ScheduledPhrase{"hola", 1, today + 41}));
    // A lesson run moves a phrase already scheduled the same way as a new one.
    schedule.answeredRight("hola", today + 41);
    // Two right answers have brought it from box 1 to box 3, so the fall back to box 1 below is
    // the work of the missed lesson.
    schedule.answeredRight("hola", today + 41);
    schedule.enterFromLesson("hola", true, today + 42);
    EXPECT_EQ(*schedule.find("hola"), (ScheduledPhrase{"hola", 1, today + 43}));
    // Entering a phrase again changes its entry and adds no second one.
    EXPECT_EQ(schedule.record().phrases.size(), 1U);
}

TEST(ReviewScheduleRules, TheStreakCountsDaysInARowAndStartsAgainAfterAGap)
{
    const Day d = day("2027-01-04");
    ReviewSchedule schedule;
    EXPECT_EQ(schedule.streak(d), 0);
    struct Step {
        Day activity;
        Day asked;
        int streak;
    };
    // The steps share one schedule, so their order matters. A streak stands while its last day is
    // the day asked or the one before: last active on d + 2, it is 3 on d + 3 and 0 on d + 4.
    const Step steps[] = {
        {d, d, 1},         {d, d, 1},         // twice on one day counts once
        {d + 1, d + 1, 2}, {d + 2, d + 3, 3}, // yesterday's still stands
        {d + 2, d + 4, 0},                    // a day missed
        {d + 5, d + 5, 1},                    // and it starts again
        {d + 4, d + 5, 1},                    // a clock set back leaves it as it was
    };
    for (const auto& step : steps) {
        schedule.recordActivity(step.activity);
        EXPECT_EQ(schedule.streak(step.asked), step.streak) << step.activity - d;
    }
}

TEST(ReviewFile, KeepsEverythingAndRefusesWhatIsNotAWholeFileOfThisVersion)
{
    ReviewRecord record;
    // Boxes 1 and 6 are the two ends of the range a file may hold. The phrases are written in the
    // order of the record and are not sorted.
    record.phrases = {{"hola", 1, day("2027-01-05")}, {"buenos_dias", 6, day("2027-02-05")}};
    record.streakDays = 3;
    record.streakLast = day("2027-01-04");
    const std::string text = encodeReviewRecord(record);
    EXPECT_EQ(text, "spanish-unit1 review 1\nstreak 3 2027-01-04\nphrase hola 1 2027-01-05\n"
                    "phrase buenos_dias 6 2027-02-05\n");
    std::string why;
    EXPECT_EQ(decodeReviewRecord(text, why), record);
    // The first line alone is a whole file: nothing scheduled and no streak.
    EXPECT_EQ(decodeReviewRecord("spanish-unit1 review 1\n", why), ReviewRecord{});

    const std::string head = "spanish-unit1 review 1\n";
    // One bad line refuses the whole file, so nobody goes on with half a schedule. A box must be 1
    // to 6, a date must exist, and a phrase or the streak may be given once only. The final
    // newline is required, since without it a complete last line looks the same as one cut short.
    const char* damaged[] = {
        "",
        "spanish-unit1 review 2\n",
        "spanish-unit1 review 1",
        "spanish-unit1 review 1\nphrase hola 1 2027-01-05",
        "spanish-unit1 review 1\nphrase hola 7 2027-01-05\n",
        "spanish-unit1 review 1\nphrase hola 0 2027-01-05\n",
        "spanish-unit1 review 1\nphrase hola 1 2027-02-30\n",
        "spanish-unit1 review 1\nphrase ho/la 1 2027-01-05\n",
        "spanish-unit1 review 1\nphrase hola 1 2027-01-05\nphrase hola 2 2027-01-06\n",
        "spanish-unit1 review 1\nstreak 0 2027-01-04\n",
        "spanish-unit1 review 1\nstreak 2 2027-01-04\nstreak 3 2027-01-05\n",
        "spanish-unit1 review 1\n\n",
        "spanish-unit1 review 1\nphrase  hola 1 2027-01-05\n",
        "{\"schedule\": []}\n",
    };
    for (const char* bad : damaged) {
        // Emptied each time, so that the reason given for an earlier case cannot pass for this
        // one's.
        why.clear();
        EXPECT_FALSE(decodeReviewRecord(bad, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

// Runs the course with its calendar starting on 2027-01-04, the day from which the due dates in
// the tests below are counted. The helpers read the schedule from the state command's answer, as a
// user of the drive protocol would see it.
class SpacedReview : public CourseTest {
protected:
    SpacedReview() { firstDay_ = day("2027-01-04"); }

    // Sends drive commands, each of which must succeed; gives the last state's review.
    json drive(const std::vector<std::string>& commands)
    {
        DriveSession driver(session());
        json last;
        for (auto command : commands) {
            // Resolved one at a time, just before it is sent, so that it is worked out from the
            // course as the commands before it left it.
            command = resolved(command, course());
            const json answer = json::parse(driver.handle(command));
            // An answer with no "ok" in it counts as a failure too.
            EXPECT_TRUE(answer.value("ok", false)) << command << ": " << answer.dump();
            if (command == "state") {
                last = answer.at("review");
            }
        }
        // Null when no state command was among them.
        return last;
    }
    json review() { return drive({"state"}); }
    // The reported phrases, sound to box and due date.
    std::map<std::string, std::pair<int, std::string>> boxes()
    {
        // A map sorts by sound, so comparing these does not check the order in which the phrases
        // are reported.
        std::map<std::string, std::pair<int, std::string>> out;
        // Kept in a variable because at() gives a reference into the object: a loop straight over
        // review().at("phrases") would, before C++23, run on a temporary already destroyed.
        const json reported = review();
        for (const auto& p : reported.at("phrases")) {
            out[p.at("sound")] = {p.at("box").get<int>(), p.at("due").get<std::string>()};
        }
        return out;
    }
    std::string reviewFile() { return file(kReviewFileName); }

    // Refers to the screen's own state, which answers and waits change, so the tests ask for it
    // again after each step.
    const ReviewSessionScreen::Shown& asked() { return course().screens().reviewSession.shown(); }
    // The choice that shows the picture of the phrase asked, or one that does not.
    std::string choice(bool right)
    {
        const auto& s = asked();
        const int phrase = s.queue.at(s.at).phrase;
        for (int c = 1; c <= kReviewChoices; ++c) {
            // With right true this takes the choice that equals the phrase, with false the first
            // that differs. If phrase 2 is asked and the choices begin 2, 0, right gives
            // reviewChoice1 and wrong gives reviewChoice2. The controls are numbered from 1, the
            // array from 0.
            if ((s.choices[static_cast<std::size_t>(c - 1)] == phrase) == right) {
                return "tap reviewChoice" + std::to_string(c);
            }
        }
        return "tap reviewChoice1";
    }
    bool shows(const std::string& path)
    {
        // An object that is not there and one that is there but hidden both count as not shown.
        const auto* o = at(path);
        return o != nullptr && visibleOnStage(*o);
    }
    std::string text(const std::string& path)
    {
        const auto* o = at(path);
        // A missing object gives a text that no test expects, so the comparison fails with a
        // readable message and no null pointer is followed.
        return o != nullptr ? o->text : "(none)";
    }
};

TEST_F(SpacedReview, AMissedPhraseIsDueTheNextDayAndTheOthersTheDayAfter)
{
    EXPECT_EQ(review(), json::parse(R"({"due":0,"streak":0,"phrases":[]})"));
    // Phrase 2 has a wrong answer in the first pass of the picture quiz.
    drive(lessonOne("RWRRRRRRRRRR"));
    ASSERT_EQ(frame(), resultsFrame(1));
    using Boxes = std::map<std::string, std::pair<int, std::string>>;
    // The missed phrase goes into box 1, due after one day; the other three go into box 2, due
    // after two.
    const Boxes entered = {{"hola", {2, "2027-01-06"}},
                           {"buenos_dias", {1, "2027-01-05"}},
                           {"buenas_tardes", {2, "2027-01-06"}},
                           {"buenas_noches", {2, "2027-01-06"}}};
    EXPECT_EQ(boxes(), entered);
    EXPECT_EQ(review().at("due"), 0);
    EXPECT_EQ(review().at("streak"), 1);
    // The phrases are reported in course order.
    EXPECT_EQ(review().at("phrases").at(0).at("sound"), "hola");

    relaunchOn(day("2027-01-05"));
    // The same boxes after a new launch on another day: they were saved, and the passing of a day
    // alone moves no phrase.
    EXPECT_EQ(boxes(), entered);
    EXPECT_EQ(review().at("due"), 1);
    relaunchOn(day("2027-01-06"));
    // A phrase not reviewed stays due: the one from 01-05 is counted with the three that fall due
    // today.
    EXPECT_EQ(review().at("due"), 4);
    EXPECT_EQ(review().at("streak"), 0) << "nothing was finished the day before";

    // The calendar moves with the clock: a day's wait after a launch on the first day.
    relaunchOn(day("2027-01-04"));
    EXPECT_EQ(review().at("due"), 0);
    wait(kMsPerDay);
    EXPECT_EQ(review().at("due"), 1);
    wait(kMsPerDay);
    EXPECT_EQ(review().at("due"), 4);
}

TEST_F(SpacedReview, TheStreakCountsDaysWithAFinishedLessonAndRestartsAfterAGap)
{
    drive(lessonOne("RRRRRRRRRRRR"));
    EXPECT_EQ(review().at("streak"), 1);
    drive({"tap homeButton"});
    drive(lessonOne("RRRRRRRRRRRR"));
    EXPECT_EQ(review().at("streak"), 1) << "a second lesson on the same day";

    relaunchOn(day("2027-01-05"));
    EXPECT_EQ(review().at("streak"), 1) << "the streak stands until a day is missed";
    // The lesson finished yesterday and this one make two days in a row; it is finishing the
    // lesson that counts, not the answers in it.
    drive(lessonOne("SSSSSSSSSSSS"));
    EXPECT_EQ(review().at("streak"), 2);
    relaunchOn(day("2027-01-06"));
    EXPECT_EQ(review().at("streak"), 2);
    relaunchOn(day("2027-01-08"));
    // The last lesson was on 01-05, so by 01-08 two whole days have been missed.
    EXPECT_EQ(review().at("streak"), 0);
    drive(lessonOne("RRRRRRRRRRRR"));
    EXPECT_EQ(review().at("streak"), 1);
    EXPECT_NE(reviewFile().find("streak 1 2027-01-08\n"), std::string::npos) << reviewFile();
}

TEST_F(SpacedReview, ResetForgetsTheScheduleAndTheStreak)
{
    drive(lessonOne("RSRRRRRRRRRR"));
    ASSERT_FALSE(reviewFile().empty());
    // Reset is reached from the menu and has to be confirmed by the second button.
    drive({"tap homeButton", "tap resetButton", "tap yesResetButton"});
    EXPECT_EQ(review(), json::parse(R"({"due":0,"streak":0,"phrases":[]})"));
    // The file is removed, not written empty. The launch two days later then checks that nothing
    // comes back when the lesson's phrases would have been due.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / kReviewFileName));
    relaunchOn(day("2027-01-06"));
    EXPECT_EQ(review(), json::parse(R"({"due":0,"streak":0,"phrases":[]})"));
}

TEST_F(SpacedReview, ADamagedFileIsSetAsideWithANoticeAndReviewStartsEmpty)
{
    // Only the box number is wrong, as 9 is above the last box; still the whole file is refused.
    const std::string damaged = "spanish-unit1 review 1\nphrase hola 9 2027-01-05\n";
    writeFile(kReviewFileName, damaged);
    relaunch();
    EXPECT_EQ(review(), json::parse(R"({"due":0,"streak":0,"phrases":[]})"));
    // The user is told of it, since the schedule otherwise just looks empty.
    EXPECT_FALSE(course().context().review().notice().empty());
    EXPECT_EQ(file(std::string(kReviewFileName) + ".broken-1"), damaged);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / kReviewFileName));
    // A second damaged file does not take the first one's place.
    writeFile(kReviewFileName, "not a schedule\n");
    relaunch();
    EXPECT_EQ(file(std::string(kReviewFileName) + ".broken-1"), damaged);
    EXPECT_EQ(file(std::string(kReviewFileName) + ".broken-2"), "not a schedule\n");
    // The next finished lesson writes a whole new file.
    drive(lessonOne("RRRRRRRRRRRR"));
    // rfind from position 0 gives 0 only if the file begins with this text: the streak starts
    // again at 1 and carries nothing over from the damaged files.
    EXPECT_EQ(reviewFile().rfind("spanish-unit1 review 1\nstreak 1 2027-01-04\n", 0), 0U)
        << reviewFile();
    relaunch();
    // The notice belongs to the launch that found the damage; with a good file there is none.
    EXPECT_TRUE(course().context().review().notice().empty());
    EXPECT_EQ(review().at("phrases").size(), 4U);
}

TEST_F(SpacedReview, TheCardShowsOnlyWhilePhrasesAreDueAndTheStreakFromItsSecondDay)
{
    drive(lessonOne("RWRRRRRRRRRR"));
    drive({"tap homeButton"});
    EXPECT_EQ(at("reviewCard"), nullptr) << "nothing is due on the lesson's day";
    EXPECT_EQ(at("streakText"), nullptr) << "one day is no streak yet";
    relaunchOn(day("2027-01-05"));
    ASSERT_TRUE(shows("reviewCard.reviewCardButton"));
    // Only the phrase missed in the lesson is due one day later.
    EXPECT_EQ(text("reviewCard.reviewDueText"), "1");
    // The card moves none of the menu's controls.
    EXPECT_EQ(at("startButton")->y, 624);
    EXPECT_EQ(at("exitTopButton")->x, 412);
    EXPECT_EQ(at("part1")->y, 118);
    relaunchOn(day("2027-01-06"));
    // The phrase due since yesterday and the three due today.
    EXPECT_EQ(text("reviewCard.reviewDueText"), "4");
    drive(lessonOne("RRRRRRRRRRRR"));
    drive({"tap homeButton"});
    EXPECT_EQ(at("reviewCard"), nullptr) << "the lesson just done put its phrases off";
    EXPECT_EQ(at("streakText"), nullptr) << "01-05 was missed";
    relaunchOn(day("2027-01-07"));
    drive(lessonOne("RRRRRRRRRRRR"));
    drive({"tap homeButton"});
    ASSERT_TRUE(shows("streakText"));
    // The lessons of 01-06 and 01-07 count. The one of 01-04 does not, as the gap on 01-05 ended
    // its streak.
    EXPECT_EQ(text("streakText"), "2 days in a row");
}

TEST_F(SpacedReview, ARightAnswerMovesAPhraseUpAWrongOneBackAndAsksItAgain)
{
    drive(lessonOne("RWRRRRRRRRRR"));
    const auto before = boxes();
    relaunchOn(day("2027-01-05"));
    drive({waitCommand(kSplashOverMs)});
    // Reads the "files" part of the state, which drive() does not return.
    const auto files = [this] {
        DriveSession d(session());
        return json::parse(d.handle("state")).at("files");
    };
    const json filesBefore = files();
    drive({"tap reviewCard.reviewCardButton"});
    ASSERT_EQ(frame(), kReviewFrame);
    ASSERT_EQ(asked().queue.size(), 1U);
    EXPECT_EQ(text("reviewProgressText"), "Phrase 1 of 1");
    // Called for its effect: it empties the list of sounds played, so that the next call gives
    // only what the review plays. The phrase comes after a delay, hence the wait.
    sounds();
    wait(kPhraseDelayMs);
    EXPECT_EQ(sounds(), std::vector<std::string>{"buenos_dias"});
    // The speaker and the slow button replay it, under the quiz's lock.
    drive({"tap reviewSlowButton"});
    EXPECT_EQ(sounds(), std::vector<std::string>{"buenos_dias_slow"});
    // The replay just made locks both buttons for a while; a tap before the lock is over would
    // play nothing.
    wait(kRepeatLockMs);
    drive({"tap reviewSpeakerButton"});
    EXPECT_EQ(sounds(), std::vector<std::string>{"buenos_dias"});

    // Wrong: back to the first box (it was there), and asked again at the end.
    drive({choice(false)});
    EXPECT_EQ(sounds(), std::vector<std::string>{kWrongSound});
    // The new date counts from the day of the answer, 01-05, so the phrase is due on 01-06
    // although its box is the same.
    EXPECT_EQ(boxes().at("buenos_dias"), (std::pair<int, std::string>{1, "2027-01-06"}));
    ASSERT_EQ(asked().queue.size(), 2U);
    // After a wrong answer the same question stays until the right picture is tapped. That tap
    // only moves on to the next question and does not raise the box.
    drive({choice(true), waitCommand(kAnswerWaitMs)});
    EXPECT_EQ(asked().at, 1U);
    EXPECT_EQ(text("reviewProgressText"), "Phrase 2 of 2");
    // Right the second time: the first answer already moved it.
    drive({choice(true), waitCommand(kAnswerWaitMs)});
    EXPECT_EQ(boxes().at("buenos_dias"), (std::pair<int, std::string>{1, "2027-01-06"}));
    ASSERT_TRUE(shows("reviewSummary"));
    // The summary counts phrases and not questions: one phrase was asked twice, and its first
    // answer was wrong.
    EXPECT_EQ(text("reviewSummary.reviewSummaryText"), "1 phrase reviewed, 0 right first time");
    EXPECT_EQ(text("reviewSummary.reviewStreakText"), "2 days in a row");
    // A finished review makes a day for the streak as a lesson does: the lesson on 01-04, the
    // review on 01-05.
    EXPECT_EQ(review().at("streak"), 2);
    // No score file, no counter and no field of the lessons changed.
    EXPECT_EQ(files(), filesBefore);
    drive({"tap reviewSummary.reviewDoneButton"});
    ASSERT_EQ(frame(), kMainMenuFrame);
    EXPECT_EQ(at("reviewCard"), nullptr);
    EXPECT_EQ(text("streakText"), "2 days in a row");

    // On a fresh day one right answer moves it up to the second box.
    relaunchOn(day("2027-01-06"));
    // The missed phrase was put off to 01-06, the day on which the other three fall due after the
    // lesson.
    EXPECT_EQ(review().at("due"), 4);
    drive({"tap reviewCard.reviewCardButton"});
    for (int q = 0; q < 4; ++q) {
        // The choice is worked out before any command is sent, so each question needs its own
        // call; two in one list would both answer the question now on screen.
        drive({choice(true), waitCommand(kAnswerWaitMs)});
    }
    EXPECT_EQ(text("reviewSummary.reviewSummaryText"), "4 phrases reviewed, 4 right first time");
    // From box 1 to box 2 is two days from 01-06, which gives 01-08. The phrase hola goes from box
    // 2 to box 3, four days, which gives 01-10.
    EXPECT_EQ(boxes().at("buenos_dias"), (std::pair<int, std::string>{2, "2027-01-08"}));
    EXPECT_EQ(boxes().at("hola"), (std::pair<int, std::string>{3, "2027-01-10"}));
    EXPECT_EQ(before.at("hola").first, 2);
}

TEST_F(SpacedReview, LeavingTheSessionKeepsTheAnswersGivenAndCountsNoDay)
{
    // This run leaves all four phrases in box 1, so all are due the next day: one is answered
    // below and three remain.
    drive(lessonOne("SSSSSSSSSSSS"));
    relaunchOn(day("2027-01-05"));
    drive({"tap reviewCard.reviewCardButton"});
    drive({choice(true), waitCommand(kAnswerWaitMs)});
    EXPECT_EQ(asked().at, 1U);
    // Back (Escape in the window) goes to the menu, as from the other screens.
    DriveSession d(session());
    // Sent directly because the test needs the answer itself: defaultPrevented true says that the
    // app dealt with the key.
    json answer = json::parse(d.handle("key back"));
    EXPECT_EQ(answer.at("defaultPrevented"), true);
    ASSERT_EQ(frame(), kMainMenuFrame);
    // The answer given before leaving was kept, so one phrase fewer is due.
    EXPECT_EQ(text("reviewCard.reviewDueText"), "3");
    EXPECT_EQ(review().at("streak"), 1) << "an unfinished review is no day's work";
    // Opening the session and leaving by the home button without an answer changes nothing: the
    // same three phrases are still due.
    drive({"tap reviewCard.reviewCardButton", "tap homeButton"});
    ASSERT_EQ(frame(), kMainMenuFrame);
    EXPECT_EQ(text("reviewCard.reviewDueText"), "3");
}

} // namespace
} // namespace su::test
