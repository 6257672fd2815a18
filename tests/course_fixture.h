#pragma once

// Runs the whole course on the headless platform in a fresh data directory.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "course_times.h"
#include "headless_session.h"
#include "test_files.h"

namespace su::test {

// The course content, loaded once for all tests.
const CourseContent& courseContent();

class CourseTest : public ::testing::Test {
protected:
    void SetUp() override { relaunch(); }
    // No screen of any test's run aimed at a control that its frame does not hold.
    void TearDown() override { expectNoWiringMiss(); }

    // A new session on the same data directory, as a new launch of the app.
    void relaunch(std::uint64_t seed = 7)
    {
        expectNoWiringMiss();
        session_.reset();
        session_ = std::make_unique<HeadlessSession>(courseContent(), dir_.path(), seed);
        if (firstDay_) {
            session_->calendar.setFirstDay(*firstDay_);
        }
        session_->launch();
    }
    // A new launch whose calendar begins on `day`, as --today gives it.
    void relaunchOn(Day day, std::uint64_t seed = 7)
    {
        firstDay_ = day;
        relaunch(seed);
    }

    void expectNoWiringMiss();
    HeadlessSession& session() { return *session_; }
    CourseTimeline& course() { return session_->course(); }
    int frame() { return course().timeline().currentFrame(); }
    DisplayObject* at(const std::string& path) { return session_->root().find(path); }
    // Taps a control that must be on stage and visible.
    void tap(const std::string& path);
    void wait(std::int64_t ms) { session_->wait(ms); }
    bool keyDown(int code) { return session_->keys.deliverKeyDown(code); }
    void key(int code)
    {
        session_->keys.deliverKeyDown(code);
        session_->keys.deliverKeyUp(code);
    }
    [[nodiscard]] std::string file(const std::string& name) const;
    void writeFile(const std::string& name, const std::string& content) const;
    [[nodiscard]] std::int32_t stored(const std::string& key);
    // The sound names played since the last call.
    std::vector<std::string> sounds();
    // Opens lesson n from its tile on the main menu.
    void startLesson(int n);
    std::int64_t now() { return session_->scheduler.nowMs(); }
    // The plays at or after a moment, as "sound@ms" so that a failure shows both.
    using Plays = std::vector<std::string>;
    Plays playsFrom(std::int64_t fromMs);
    static std::string play(const std::string& sound, std::int64_t ms)
    {
        return sound + "@" + std::to_string(ms);
    }

    // From the running lesson's first listen screen through the listen screens (three
    // Next, then the way to the questions) to its first question.
    void throughListenScreens();
    // Taps Skip `times` times, each on the question that the one before led to.
    void skip(int times);
    // Answers the running lesson's eight listening questions right at the first tap, from
    // the first one, each answer's wait included.
    void answerListeningRight();
    // Answers `screens` reading screens right at the first tap, each answer's wait
    // included.
    void answerReadingRight(int screens);
    // Answers every question of the running lesson right at the first tap, from its
    // first listen screen to its results.
    void playLessonPerfectly();
    // Skips every question, from the first listen screen to the results.
    void skipWholeLesson();
    // Taps the statement that matches the picture on the reading screen showing.
    void tapRightStatement();
    void tapWrongStatement();
    // The screen on `frame` as the window would make it ahead from the one showing (the
    // course's preview of it among the screens ahead), or null when it is not among them.
    std::shared_ptr<DisplayObject> madeAhead(int frame);

    TempDir dir_;
    std::optional<Day> firstDay_; // the local date when not set
    std::unique_ptr<HeadlessSession> session_;
};

} // namespace su::test
