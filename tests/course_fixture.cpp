/*
 * Drives a running course the way a learner does and reads back what it played, stored and wrote.
 * Nearly every step goes through tap(), which finds a node by its path, insists that it is visible
 * and then runs the work the tap has posted. The lesson helpers build on it and must follow the
 * lesson's order: listening screens, two passes of questions, reading screens. The course content
 * is loaded once per process and shared by all tests.
 */
#include "course_fixture.h"

#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include "lesson/picture_quiz.h"
#include "lesson/reading_quiz.h"

namespace su::test {

// Needs the menu with the lesson tiles on show; for lesson 5 it taps part5.part5Button.
void CourseTest::startLesson(int n)
{
    const auto tile = "part" + std::to_string(n);
    tap(tile + "." + tile + "Button");
    tap("startButton");
    ASSERT_EQ(frame(), baseFrame(n));
}

CourseTest::Plays CourseTest::playsFrom(std::int64_t fromMs)
{
    Plays out;
    for (const auto& p : session_->audio.allPlays()) {
        if (p.timeMs >= fromMs) {
            out.push_back(play(p.sound, p.timeMs));
        }
    }
    return out;
}

// Loaded on the first call and kept until the process ends, so callers must treat it as shared.
const CourseContent& courseContent()
{
    static const CourseContent content = [] {
        std::string error;
        auto c = loadCourseContent(SU_SOURCE_CONTENT_DIR, error);
        if (!c) {
            // Marks the running test as failed without stopping it. The empty content is then
            // kept, and loading is not tried again.
            ADD_FAILURE() << "content does not load: " << error;
            return CourseContent{};
        }
        // Each run of the app makes a lesson's screens from its template when the lesson is
        // first entered; the tests start the app thousands of times in one process, so the
        // screens are made once and each run gets its own copy.
        if (c->lessonInstances) {
            // Held through a shared pointer, so copies of the function below use one cache and one
            // lock.
            struct Made {
                std::mutex lock;
                std::map<int, std::vector<Placement>> lessons;
            };
            // The capture takes over the old maker before the assignment replaces it, so the new
            // function wraps the old one.
            c->lessonInstances = [make = std::move(c->lessonInstances),
                                  made = std::make_shared<Made>()](int lesson) {
                // Held while a lesson is being made too, so two threads cannot make the same one
                // twice.
                const std::lock_guard<std::mutex> hold(made->lock);
                auto it = made->lessons.find(lesson);
                if (it == made->lessons.end()) {
                    it = made->lessons.emplace(lesson, make(lesson)).first;
                }
                return it->second;
            };
        }
        return *c;
    }();
    return content;
}

void CourseTest::expectNoWiringMiss()
{
    if (!session_) {
        return;
    }
    // Reports every miss and not just the first, as ADD_FAILURE lets the loop go on.
    for (const auto& m : course().wiringMisses()) {
        ADD_FAILURE() << "no " << m.path << " on frame " << m.frame << " for " << m.use;
    }
}

void CourseTest::tap(const std::string& path)
{
    auto* node = at(path);
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_NE(node, nullptr) << path << " is not on frame " << frame();
    ASSERT_TRUE(visibleOnStage(*node)) << path << " is not visible on frame " << frame();
    su::tap(*node);
    // Without this, work the tap has posted would still be waiting when the test looks at the
    // result.
    session_->scheduler.runPosted();
}

std::string CourseTest::file(const std::string& name) const
{
    std::ifstream in(dir_.path() / name, std::ios::binary);
    if (!in) {
        // Tells a missing file from an empty one, which gives an empty string.
        return "<absent>";
    }
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void CourseTest::writeFile(const std::string& name, const std::string& content) const
{
    std::ofstream out(dir_.path() / name, std::ios::binary | std::ios::trunc);
    out << content;
}

std::int32_t CourseTest::stored(const std::string& key)
{
    return storeToInt(session_->store().get(key));
}

std::vector<std::string> CourseTest::sounds()
{
    std::vector<std::string> out;
    for (const auto& p : session_->audio.takePlays()) {
        out.push_back(p.sound);
    }
    return out;
}

void CourseTest::tapRightStatement()
{
    const int picture = course().screens().readingQuiz.picture();
    for (int k = 1; k <= 4; ++k) {
        // Buttons count from 1 and the key from 0: readButton3 goes with entry 2.
        if (kReadingAnswerKey[static_cast<std::size_t>(k - 1)] == picture) {
            tap("readButton" + std::to_string(k));
            return;
        }
    }
    FAIL() << "no statement for picture " << picture;
}

std::shared_ptr<DisplayObject> CourseTest::madeAhead(int frame)
{
    // A frame number of 0 ends the list, so a frame that is not in it gives null.
    for (int n = 0; const int f = course().screenAhead(n); ++n) {
        if (f == frame) {
            return course().previewAhead(n);
        }
    }
    return nullptr;
}

void CourseTest::tapWrongStatement()
{
    const int picture = course().screens().readingQuiz.picture();
    for (int k = 1; k <= 4; ++k) {
        // Takes the first statement that does not fit: if entry 0 is the right one, readButton2 is
        // tapped.
        if (kReadingAnswerKey[static_cast<std::size_t>(k - 1)] != picture) {
            tap("readButton" + std::to_string(k));
            return;
        }
    }
}

void CourseTest::throughListenScreens()
{
    for (int k = 1; k <= 3; ++k) {
        tap("nextButton");
    }
    tap("nextToButton");
}

void CourseTest::skip(int times)
{
    for (int i = 0; i < times; ++i) {
        tap("skipButton");
    }
}

void CourseTest::answerListeningRight()
{
    for (int pass = 0; pass < 2; ++pass) {
        for (int q = 1; q <= 4; ++q) {
            tap("answer1Button");
            // Lets the next question come up before the next tap.
            wait(kAnswerWaitMs);
        }
    }
}

void CourseTest::answerReadingRight(int screens)
{
    for (int i = 1; i <= screens; ++i) {
        tapRightStatement();
        wait(kReadingWaitMs);
    }
}

void CourseTest::playLessonPerfectly()
{
    throughListenScreens();
    answerListeningRight();
    answerReadingRight(4);
}

void CourseTest::skipWholeLesson()
{
    throughListenScreens();
    // Two passes of four questions and four reading screens make twelve.
    skip(12);
}

} // namespace su::test
