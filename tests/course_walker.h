#pragma once

// A learner who makes plausible moves on whatever screen the app shows: finishes the
// overlay, answers right or wrong, skips, leaves a lesson half way, resets. The crash and
// monkey tests use it to reach the screens where progress is written, so that their
// random streams spend their time on lessons rather than on the menu.

#include <random>
#include <string>
#include <vector>

#include "content/catalogue.h"
#include "course_times.h"
#include "lesson/reading_quiz.h"
#include "shell/course_timeline.h"

namespace su::test {

enum class Screen {
    start,
    menu,
    listen,
    question,
    reading,
    results,
    reset,
    secondary,
    review,
    other
};

inline Screen screenOf(int frame)
{
    if (frame == 1) {
        return Screen::start;
    }
    if (frame == kMainMenuFrame) {
        return Screen::menu;
    }
    if (frame == kResetFrame) {
        return Screen::reset;
    }
    if (frame > kResetFrame && frame <= kOnePageGlossaryFrame) {
        return Screen::secondary;
    }
    if (frame == kReviewFrame) {
        return Screen::review;
    }
    const int lesson = lessonOfFrame(frame);
    if (lesson < 1) {
        return Screen::other;
    }
    const int offset = frame - baseFrame(lesson);
    if (offset < kQuestionOffset) {
        return Screen::listen;
    }
    if (offset < kReadingOffset) {
        return Screen::question;
    }
    if (offset < kResultsOffset) {
        return Screen::reading;
    }
    return Screen::results;
}

// The statement button that matches the picture on the reading screen showing.
inline std::string rightStatementButton(const CourseTimeline& course)
{
    for (int k = 1; k <= 4; ++k) {
        if (kReadingAnswerKey[static_cast<std::size_t>(k - 1)] ==
            course.screens().readingQuiz.picture()) {
            return "readButton" + std::to_string(k);
        }
    }
    return "readButton1";
}

// Stands, in a symbolic stream, for the statement button that is right when the command
// runs, so that a stream still answers right after steps before it were cut away.
inline constexpr const char* kRightStatement = "@rightStatement";

// Stands for a statement button that is wrong when the command runs.
inline constexpr const char* kWrongStatement = "@wrongStatement";

// The command with the right or a wrong statement button filled in for the screen showing.
inline std::string resolved(std::string command, const CourseTimeline& course)
{
    if (const auto at = command.find(kRightStatement); at != std::string::npos) {
        command.replace(at, std::string(kRightStatement).size(), rightStatementButton(course));
    }
    if (const auto at = command.find(kWrongStatement); at != std::string::npos) {
        const auto right = rightStatementButton(course);
        command.replace(at, std::string(kWrongStatement).size(),
                        right == "readButton1" ? "readButton2" : "readButton1");
    }
    return command;
}

// The drive commands of lesson 1 from the menu to its results. The script has one letter
// per question, eight picture questions then four reading screens: R right at once, W a
// wrong tap and then the right one, S a skip.
inline std::vector<std::string> lessonOne(const std::string& script)
{
    std::vector<std::string> out = {waitCommand(kSplashOverMs),
                                    "tap startButton",
                                    "tap infoMessage1.msgBackLayer",
                                    "tap nextButton",
                                    "tap nextButton",
                                    "tap nextButton",
                                    "tap nextToButton",
                                    "tap infoMessage2.msgBackLayer"};
    for (std::size_t i = 0; i < script.size(); ++i) {
        const bool reading = i >= 8;
        if (i == 4) {
            out.emplace_back("tap infoMessage3.msgBackLayer");
        }
        if (i == 8) {
            out.emplace_back("tap infoMessage4.msgBackLayer");
        }
        const std::string right =
            reading ? std::string("tap ") + kRightStatement : std::string("tap answer1Button");
        switch (script[i]) {
        case 'W':
            out.emplace_back(reading ? std::string("tap ") + kWrongStatement : "tap answer2Button");
            [[fallthrough]];
        case 'R':
            out.push_back(right);
            out.push_back(waitCommand(reading ? kReadingWaitMs : kAnswerWaitMs));
            break;
        default:
            out.emplace_back("tap skipButton");
        }
    }
    return out;
}

class CourseWalker {
public:
    // A symbolic walker names the right statement by kRightStatement.
    explicit CourseWalker(std::mt19937_64& rng, bool symbolic = false)
        : rng_(rng), symbolic_(symbolic)
    {
    }

    // The next drive commands for the screen showing (one, or a tap and its wait).
    std::vector<std::string> next(CourseTimeline& course, bool exited)
    {
        if (exited) {
            return {"restart"};
        }
        auto& root = course.root();
        auto shown = [&root](const std::string& path) {
            const auto* node = root.find(path);
            return node != nullptr && visibleOnStage(*node);
        };
        for (int k = 1; k <= 4; ++k) {
            const std::string overlay = "infoMessage" + std::to_string(k);
            if (shown(overlay)) {
                if (chance(0.35)) {
                    return {"tap " + overlay + ".hideMsgCheckbox"};
                }
                return {"tap " + overlay + ".msgBackLayer"};
            }
        }
        const Screen screen = screenOf(course.timeline().currentFrame());
        if (screen != Screen::menu && screen != Screen::start) {
            if (chance(0.01)) {
                return {"restart"};
            }
            if (chance(0.015)) {
                return {"key back"};
            }
        }
        switch (screen) {
        case Screen::start:
            return {"wait 20"};
        case Screen::menu:
            if (chance(0.25)) {
                const std::string n = std::to_string(pick(1, 5));
                return {"tap part" + n + ".part" + n + "Button"};
            }
            if (chance(0.04)) {
                return {"tap resetButton"};
            }
            if (shown("reviewCard.reviewCardButton") && chance(0.4)) {
                return {"tap reviewCard.reviewCardButton"};
            }
            if (chance(0.04)) {
                // A day passes, and the menu is shown anew: phrases fall due.
                return {"wait 86400000", "tap glossaryButton", "key back"};
            }
            return {"tap startButton"};
        case Screen::reset:
            return {chance(0.7) ? "tap yesResetButton" : "tap noResetButton"};
        case Screen::secondary:
            return {shown("homeButton") ? "tap homeButton" : "key back"};
        case Screen::listen:
            if (chance(0.05) && shown("infoButton")) {
                return {"tap infoButton"};
            }
            if (chance(0.03)) {
                return {"tap homeButton"};
            }
            return {shown("nextToButton") ? "tap nextToButton" : "tap nextButton"};
        case Screen::question:
            if (chance(0.05) && shown("infoButton2")) {
                return {"tap infoButton2"};
            }
            if (chance(0.08)) {
                // A quick second tap on the right answer while its wait runs.
                return {"tap answer1Button", waitCommand(pick(0, kAnswerWaitMs - 1)),
                        "tap answer1Button", waitCommand(kAnswerWaitMs)};
            }
            if (chance(0.55)) {
                return {"tap answer1Button", waitCommand(kAnswerWaitMs)};
            }
            if (chance(0.5)) {
                return {"tap answer" + std::to_string(pick(2, 4)) + "Button"};
            }
            return {"tap skipButton"};
        case Screen::reading:
            if (chance(0.05) && shown("infoButton3")) {
                return {"tap infoButton3"};
            }
            if (chance(0.08)) {
                const std::string right = "tap " + rightStatement(course);
                return {right, waitCommand(pick(0, kReadingWaitMs - 1)), right,
                        waitCommand(kReadingWaitMs)};
            }
            if (chance(0.6)) {
                return {"tap " + rightStatement(course), waitCommand(kReadingWaitMs)};
            }
            if (chance(0.4)) {
                return {"tap readButton" + std::to_string(pick(1, 4))};
            }
            return {"tap skipButton"};
        case Screen::results:
            if (chance(0.3)) {
                return {"tap repeatLessonButton"};
            }
            if (chance(0.6)) {
                return {"tap nextLessonButton"};
            }
            return {"tap homeButton"};
        case Screen::review:
            if (shown("reviewSummary")) {
                return {"tap reviewSummary.reviewDoneButton"};
            }
            if (chance(0.03)) {
                return {chance(0.5) ? "tap homeButton" : "key back"};
            }
            if (chance(0.05)) {
                return {"tap reviewSpeakerButton"};
            }
            return {"tap reviewChoice" + std::to_string(pick(1, 4)), waitCommand(kAnswerWaitMs)};
        case Screen::other:
            break;
        }
        return {"key back"};
    }

private:
    std::string rightStatement(const CourseTimeline& course) const
    {
        return symbolic_ ? kRightStatement : rightStatementButton(course);
    }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::mt19937_64& rng_;
    bool symbolic_;
};

} // namespace su::test
