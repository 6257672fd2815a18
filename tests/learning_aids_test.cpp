// The aids beside a lesson's own flow: the slow button, the English meaning, the phrase
// heard again after its instruction overlay, the lesson's progress bar and stage header,
// and the tinted answer cards. Each is checked on its own screens, at its lock or state
// edge, and against the same run without it: the frames, counters, files and sounds of
// the lesson stay as they are.

#include <algorithm>
#include <functional>
#include <map>

#include "course_fixture.h"

#include "content/catalogue.h"
#include "course/phrase_player.h"
#include "lesson/picture_quiz.h"
#include "lesson/reading_quiz.h"

namespace su::test {
namespace {

class LearningAids : public CourseTest {
protected:
    const PhraseEntry& phrase(int n, int k) { return session().content().catalogue.phrase(n, k); }
    bool shown(const std::string& path)
    {
        auto* o = at(path);
        return o != nullptr && visibleOnStage(*o);
    }
    int stepsFilled()
    {
        int filled = 0;
        for (int s = 1; s <= 16; ++s) {
            auto* step = at("lessonProgress.step" + std::to_string(s));
            EXPECT_NE(step, nullptr) << "step " << s << " on frame " << frame();
            if (step != nullptr && visibleOnStage(*step)) {
                EXPECT_EQ(filled, s - 1) << "the bar fills from its start";
                ++filled;
            }
        }
        return filled;
    }
    // What a finger on the control's middle reaches: the topmost control that takes taps.
    DisplayObject* hitAtMiddleOf(const std::string& path)
    {
        auto* o = at(path);
        EXPECT_NE(o, nullptr) << path;
        return o == nullptr ? nullptr
                            : su::hitTest(session().root(), stageX(*o) + o->width / 2,
                                          stageY(*o) + o->height / 2);
    }
    void tapMiddleOf(const std::string& path)
    {
        auto* hit = hitAtMiddleOf(path);
        ASSERT_NE(hit, nullptr) << "nothing takes a tap on " << path;
        su::tap(*hit);
        session().scheduler.runPosted();
    }
};

// What a run leaves behind: the frame after each step, the lesson's counters, every
// sound played but the slow ones, and every file of the data folder.
struct RunRecord {
    std::vector<int> frames;
    std::vector<std::int32_t> counters;
    std::vector<std::string> sounds;
    std::map<std::string, std::string> files;
    bool operator==(const RunRecord&) const = default;
};

// One lesson with wrong answers, skips and right ones through every stage. `extra` runs
// before each step, on the screen that step acts on.
class MixedRun : public LearningAids {
public:
    RunRecord run(const std::function<void()>& extra)
    {
        relaunch();
        std::vector<std::function<void()>> steps{
            [&] { startLesson(3); },
            [&] { wait(kPhraseDelayMs + 100); },
            [&] { tap("nextButton"); },
            [&] { tap("nextButton"); },
            [&] { wait(2000); },
            [&] { tap("nextButton"); },
            [&] { tap("nextToButton"); },
            [&] { tap("answer2Button"); },
            [&] { tap("answer1Button"); },
            [&] { wait(kAnswerWaitMs); },
            [&] { tap("skipButton"); },
            [&] { tap("answer4Button"); },
            [&] { tap("answer3Button"); },
            [&] { tap("answer1Button"); },
            [&] { wait(kAnswerWaitMs); },
            [&] { tap("skipButton"); },
            [&] { tap("answer1Button"); },
            [&] { wait(kAnswerWaitMs); },
            [&] { tap("answer3Button"); },
            [&] { tap("answer1Button"); },
            [&] { wait(kAnswerWaitMs); },
            [&] { tap("skipButton"); },
            [&] { tap("skipButton"); },
            [&] { tapWrongStatement(); },
            [&] { tapRightStatement(); },
            [&] { wait(kReadingWaitMs); },
            [&] { tap("skipButton"); },
            [&] { tapRightStatement(); },
            [&] { wait(kReadingWaitMs); },
            [&] { tap("skipButton"); },
            [&] { wait(500); },
        };
        RunRecord record;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (i > 0) {
                extra();
            }
            steps[i]();
            record.frames.push_back(frame());
            for (const char* key : {"E1Right", "E1Wrong", "E1Skip", "hearingFlag"}) {
                record.counters.push_back(stored(key));
            }
        }
        for (const auto& p : session().audio.allPlays()) {
            if (!p.sound.ends_with("_slow")) {
                record.sounds.push_back(p.sound + "@" + std::to_string(p.timeMs));
            }
        }
        for (const auto& name : entriesOf(dir_.path())) {
            record.files[name] = file(name);
        }
        EXPECT_EQ(frame(), resultsFrame(3));
        return record;
    }
};

TEST_F(LearningAids, EveryListenScreenAndQuestionOfBothPassesPlaysTheSlowRecording)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        relaunch();
        startLesson(n);
        for (int k = 1; k <= 4; ++k) {
            wait(2000);
            const auto t = now();
            tap("slowButton");
            EXPECT_EQ(playsFrom(t), Plays{play(slowSound(phrase(n, k).sound), t)});
            tap(k < 4 ? "nextButton" : "nextToButton");
        }
        for (int pass = 1; pass <= 2; ++pass) {
            for (int q = 1; q <= 4; ++q) {
                SCOPED_TRACE("pass " + std::to_string(pass) + " question " + std::to_string(q));
                wait(2000);
                const auto t = now();
                tap("slowButton");
                EXPECT_EQ(playsFrom(t), Plays{play(slowSound(phrase(n, q).sound), t)});
                tap("skipButton");
            }
        }
        ASSERT_EQ(frame(), readingFrame(n, 1));
        EXPECT_EQ(at("slowButton"), nullptr) << "the reading quiz has no sound";
        EXPECT_EQ(at("repeatButton"), nullptr);
        EXPECT_EQ(stored("E1Skip"), 8) << "a slow play counts nothing";
        EXPECT_EQ(stored("E1Right") + stored("E1Wrong"), 0);
    }
}

TEST_F(LearningAids, SlowAndSpeakerOnAScreenShareTheLockAndANewScreenArmsBoth)
{
    startLesson(1);
    wait(1000);
    const auto first = now();
    tap("repeatButton");
    wait(kRepeatLockMs - 1);
    tap("slowButton");
    EXPECT_EQ(playsFrom(first), Plays{play("hola", first)}) << "the slow button rests too";
    wait(1);
    tap("slowButton");
    tap("repeatButton");
    EXPECT_EQ(playsFrom(first),
              (Plays{play("hola", first), play("hola_slow", first + kRepeatLockMs)}));
    // A screen entered while both rest arms both for its phrase, as the speaker always was.
    tap("nextButton");
    tap("slowButton");
    tap("repeatButton");
    EXPECT_EQ(playsFrom(first + kRepeatLockMs),
              (Plays{play("hola_slow", first + kRepeatLockMs),
                     play("buenos_dias_slow", first + kRepeatLockMs)}));
    // The picture quiz's slow button rests with its speaker in the same way.
    for (int i = 0; i < 3; ++i) {
        tap(i < 2 ? "nextButton" : "nextToButton");
    }
    wait(2000);
    const auto quiz = now();
    tap("slowButton");
    tap("repeatButton");
    tap("slowButton");
    EXPECT_EQ(playsFrom(quiz), Plays{play("hola_slow", quiz)});
}

TEST_F(LearningAids, EnShowsAndHidesTheMeaningAndEachScreenStartsWithItHidden)
{
    startLesson(4);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("listen screen " + std::to_string(k));
        EXPECT_FALSE(shown("meaningText"));
        EXPECT_EQ(displayText(*at("meaningText")), phrase(4, k).meaning());
        tap("meaningButton");
        EXPECT_TRUE(shown("meaningText"));
        if (k == 2) {
            tap("meaningButton");
            EXPECT_FALSE(shown("meaningText")) << "a second tap hides it";
            tap("meaningButton");
        }
        tap(k < 4 ? "nextButton" : "nextToButton");
    }
    // Home and a new start of the lesson show the first screen without its meaning too.
    tap("homeButton");
    tap("startButton");
    EXPECT_FALSE(shown("meaningText"));
}

TEST_F(LearningAids, ARightAnswerShowsThePhraseAndItsMeaningThroughTheWait)
{
    startLesson(2);
    for (int k = 1; k <= 3; ++k) {
        tap("nextButton");
    }
    tap("nextToButton");
    for (int pass = 1; pass <= 2; ++pass) {
        for (int q = 1; q <= 4; ++q) {
            SCOPED_TRACE("pass " + std::to_string(pass) + " question " + std::to_string(q));
            const auto& p = phrase(2, q);
            EXPECT_FALSE(shown("meaningText"));
            tap("answer2Button");
            EXPECT_FALSE(shown("meaningText")) << "a wrong answer shows no meaning";
            tap("answer1Button");
            EXPECT_TRUE(shown("meaningText"));
            EXPECT_EQ(displayText(*at("meaningText")), p.text + " \u2014 " + p.meaning());
            wait(kAnswerWaitMs - 1);
            EXPECT_TRUE(shown("meaningText"));
            wait(1);
        }
    }
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE("reading screen " + std::to_string(i));
        EXPECT_FALSE(shown("meaningText"));
        tapWrongStatement();
        EXPECT_FALSE(shown("meaningText"));
        const auto& p = phrase(2, course().screens().readingQuiz.picture());
        tapRightStatement();
        EXPECT_TRUE(shown("meaningText"));
        EXPECT_EQ(displayText(*at("meaningText")), p.text + " \u2014 " + p.meaning());
        wait(kReadingWaitMs);
    }
    EXPECT_EQ(frame(), resultsFrame(2));
    // Every answer came after a wrong one: none counts as right, whatever was shown.
    EXPECT_EQ(stored("E1Right"), 0);
    EXPECT_EQ(stored("E1Wrong"), 12);
}

TEST_F(LearningAids, AnOverlayOverTheSpokenPhraseSpeaksItAgainAsItCloses)
{
    struct Case {
        const char* name;
        std::int64_t closeAfter;
        bool again;
    };
    constexpr Case cases[] = {
        {"closed before the phrase", kPhraseDelayMs - 1, false},
        {"closed as the phrase sounds", kPhraseDelayMs, true},
        {"closed long after", 5000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        startLesson(1);
        const auto entered = now();
        wait(c.closeAfter);
        tap("infoMessage1.msgBackLayer");
        Plays expected{play("hola", entered + kPhraseDelayMs)};
        if (c.again) {
            expected.push_back(play("hola", entered + c.closeAfter));
        }
        wait(kPhraseDelayMs);
        EXPECT_EQ(playsFrom(entered), expected);
        if (c.again) {
            // The replay rests the speaker and the slow button as a tap on them would.
            wait(kRepeatLockMs - kPhraseDelayMs - 1);
            tap("repeatButton");
            tap("slowButton");
            EXPECT_EQ(playsFrom(entered).size(), expected.size());
        }
    }
}

TEST_F(LearningAids, EachQuizPassOverlayReplaysItsFirstQuestionAndAReopenedOneDoesNot)
{
    startLesson(1);
    tap("infoMessage1.msgBackLayer");
    wait(3000);
    // Opened again after the phrase was heard: nothing was missed under it.
    tap("infoButton");
    const auto reopened = now();
    wait(3000);
    tap("infoMessage1.msgBackLayer");
    EXPECT_EQ(playsFrom(reopened), Plays{});
    // Opened again before the next phrase: it covered that one, which sounds again.
    tap("nextButton");
    tap("infoButton");
    const auto second = now();
    wait(1000);
    tap("infoMessage1.msgBackLayer");
    EXPECT_EQ(playsFrom(second), (Plays{play("buenos_dias", second + kPhraseDelayMs),
                                        play("buenos_dias", second + 1000)}));
    tap("nextButton");
    tap("nextButton");
    tap("nextToButton");
    for (const char* overlay : {"infoMessage2", "infoMessage3"}) {
        SCOPED_TRACE(overlay);
        ASSERT_TRUE(shown(overlay));
        const auto t = now();
        wait(2000);
        tap(std::string(overlay) + ".msgBackLayer");
        EXPECT_EQ(playsFrom(t + 1),
                  (Plays{play("hola", t + kPhraseDelayMs), play("hola", t + 2000)}));
        for (int q = 1; q <= 4; ++q) {
            tap("skipButton");
        }
    }
    // The reading quiz's overlay lies over no phrase and speaks nothing.
    ASSERT_TRUE(shown("infoMessage4"));
    wait(2000);
    const auto reading = now();
    tap("infoMessage4.msgBackLayer");
    wait(2000);
    EXPECT_EQ(playsFrom(reading), Plays{});
}

TEST_F(LearningAids, TheBarFillsStepByStepAndTheHeaderNamesEachStage)
{
    startLesson(5);
    const auto header = [&] {
        std::string out;
        session().root().forEach([&](DisplayObject& o) {
            if (visibleOnStage(o) && o.type == NodeType::Text && stageY(o) == 44) {
                out = displayText(o);
            }
        });
        return out;
    };
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(stepsFilled(), k - 1) << "listen screen " << k;
        EXPECT_EQ(header(), "Listen and read");
        tap(k < 4 ? "nextButton" : "nextToButton");
    }
    for (int q = 1; q <= 4; ++q) {
        EXPECT_EQ(stepsFilled(), 3 + q) << "question " << q;
        EXPECT_EQ(header(), "Choose the picture");
        tap("answer1Button");
        wait(kAnswerWaitMs);
    }
    for (int q = 1; q <= 4; ++q) {
        EXPECT_EQ(stepsFilled(), 7 + q) << "listening question " << q;
        EXPECT_EQ(header(), "Listen and choose");
        tap("skipButton");
    }
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(stepsFilled(), 11 + i) << "reading screen " << i;
        EXPECT_EQ(header(), "Choose the sentence");
        tap("skipButton");
    }
    ASSERT_EQ(frame(), resultsFrame(5));
    EXPECT_EQ(stepsFilled(), 16);
    EXPECT_EQ(header(), "Your results");
    // Repeating the lesson starts the bar empty, and its quiz under its own header.
    tap("repeatLessonButton");
    EXPECT_EQ(stepsFilled(), 0);
    for (int k = 1; k <= 3; ++k) {
        tap("nextButton");
    }
    tap("nextToButton");
    EXPECT_EQ(header(), "Choose the picture");
}

TEST_F(LearningAids, AWrongCardTurnsRedWithItsCrossAndTheRightOneGreenWithItsTick)
{
    startLesson(1);
    for (int k = 1; k <= 3; ++k) {
        tap("nextButton");
    }
    tap("nextToButton");
    tap("infoMessage2.msgBackLayer");
    for (const char* tint : {"okTintMC", "wrong2TintMC", "wrong3TintMC", "wrong4TintMC"}) {
        EXPECT_FALSE(shown(tint)) << tint;
    }
    // The tint lies over its card where the layout put it, and a tap still reaches the card.
    for (int b : {3, 2}) {
        const auto n = std::to_string(b);
        tapMiddleOf("answer" + n + "Button");
        EXPECT_TRUE(shown("wrong" + n + "TintMC"));
        EXPECT_TRUE(shown("wrong" + n + "IconMC"));
        EXPECT_EQ(at("wrong" + n + "TintMC")->x, at("answer" + n + "Button")->x);
        EXPECT_EQ(at("wrong" + n + "TintMC")->y, at("answer" + n + "Button")->y);
    }
    tapMiddleOf("answer3Button");
    EXPECT_EQ(stored("E1Wrong"), 3) << "a tinted card takes its taps as before";
    EXPECT_FALSE(shown("okTintMC"));
    EXPECT_FALSE(shown("wrong4TintMC"));
    tapMiddleOf("answer1Button");
    EXPECT_TRUE(shown("okTintMC"));
    EXPECT_TRUE(shown("okIconMC"));
    EXPECT_EQ(at("okTintMC")->x, at("answer1Button")->x);
    wait(kAnswerWaitMs);
    ASSERT_EQ(frame(), questionFrame(1, 2));
    for (const char* tint : {"okTintMC", "wrong2TintMC", "wrong3TintMC", "wrong4TintMC"}) {
        EXPECT_FALSE(shown(tint)) << "question 2 starts untinted: " << tint;
    }
}

// The same lesson played with each aid used before every step and without: the frames,
// counters, files and sounds (the slow ones aside) are the same. Taps on the bar and on
// tinted cards reach what they reached before.
TEST_F(MixedRun, EachAidLeavesTheLessonsFramesCountersFilesAndSoundsAsTheyAre)
{
    const RunRecord plain = run([] {});
    // Right, wrong and skipped answers all count in it.
    EXPECT_EQ(std::vector<std::int32_t>(plain.counters.end() - 4, plain.counters.end() - 1),
              (std::vector<std::int32_t>{2, 5, 6}));
    const auto ifThere = [this](const std::string& path, const std::function<void()>& use) {
        if (shown(path)) {
            use();
        }
    };
    const std::map<std::string, std::function<void()>> aids{
        {"slow replay", [&] { ifThere("slowButton", [&] { tap("slowButton"); }); }},
        {"meaning", [&] { ifThere("meaningButton", [&] { tap("meaningButton"); }); }},
        {"progress bar",
         [&] {
             ifThere("lessonProgress", [&] {
                 auto* hit = hitAtMiddleOf("lessonProgress.step8");
                 EXPECT_TRUE(hit == nullptr || pathOf(*hit).starts_with("infoMessage"))
                     << "the bar takes no taps";
             });
         }},
        {"tints",
         [&] {
             for (const char* tint : {"wrong2TintMC", "wrong3TintMC", "wrong4TintMC"}) {
                 ifThere(tint, [&] { EXPECT_FALSE(takesTaps(*at(tint))); });
             }
         }},
    };
    for (const auto& [name, aid] : aids) {
        SCOPED_TRACE(name);
        const RunRecord aided = run(aid);
        EXPECT_EQ(aided.frames, plain.frames);
        EXPECT_EQ(aided.counters, plain.counters);
        EXPECT_EQ(aided.files, plain.files);
        EXPECT_EQ(aided.sounds, plain.sounds);
    }
}

// The listen screens' overlay closed before its phrase and closed after it: the frames,
// counters and files are the same, and the sounds differ only by the phrase heard again
// at the late close.
TEST_F(MixedRun, AnOverlayClosedAfterItsPhraseAddsOnlyThatPhrase)
{
    const RunRecord early = run([this] {
        if (shown("infoMessage1")) {
            tap("infoMessage1.msgBackLayer");
        }
    });
    std::vector<std::string> replays;
    const RunRecord late = run([&] {
        if (shown("infoMessage1") && !course().run().phrase.delay->running()) {
            replays.push_back(play(course().run().phrase.sound, now()));
            tap("infoMessage1.msgBackLayer");
        }
    });
    ASSERT_EQ(replays.size(), 1U);
    EXPECT_EQ(late.frames, early.frames);
    EXPECT_EQ(late.counters, early.counters);
    EXPECT_EQ(late.files, early.files);
    auto sounds = late.sounds;
    const auto replay = std::find(sounds.begin(), sounds.end(), replays.front());
    ASSERT_NE(replay, sounds.end()) << replays.front() << " was not heard";
    sounds.erase(replay);
    EXPECT_EQ(sounds, early.sounds);
}

} // namespace
} // namespace su::test
