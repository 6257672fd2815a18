/*
 * Checks the screens that open a lesson, where a phrase is spoken a short delay after entry, can
 * be repeated and has its meaning shown. The tests tap controls by name, move the clock with
 * wait() and compare the plays heard since a marked moment, sound and time together, so a play
 * that comes early, late or twice fails. Expected times are sums in milliseconds from that mark,
 * and taps take no time on the clock, so several taps in a row share one moment.
 */
#include <set>

#include "course_fixture.h"

#include "content/catalogue.h"
#include "course/phrase_player.h"

namespace su::test {
namespace {

class ListenAndRead : public CourseTest {
protected:
    // The sound of phrase k in lesson n, not its text: this is what the recorded plays are
    // compared with.
    const std::string& phrase(int n, int k)
    {
        return session().content().catalogue.phrase(n, k).sound;
    }
    // Searches the whole tree by displayed text, so a test need not know which object holds it.
    // Text that is present but hidden does not count, and a partial match does not either.
    bool showsText(const std::string& text)
    {
        bool found = false;
        session().root().forEach([&](DisplayObject& o) {
            found = found || (visibleOnStage(o) && displayText(o) == text);
        });
        return found;
    }
};

TEST_F(ListenAndRead, EveryScreenSpeaksItsOwnPhraseOnceAboutEightHundredMsAfterEntry)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        startLesson(n);
        std::set<std::string> distinct;
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            SCOPED_TRACE("listen screen " + std::to_string(k));
            ASSERT_EQ(frame(), listenFrame(n, k));
            distinct.insert(phrase(n, k));
            EXPECT_TRUE(showsText(session().content().catalogue.phrase(n, k).text));
            const auto entered = now();
            // Silence up to the last millisecond, then a play one millisecond later, pins the
            // delay exactly.
            wait(kPhraseDelayMs - 1);
            EXPECT_EQ(playsFrom(entered), Plays{});
            wait(1);
            EXPECT_EQ(playsFrom(entered), Plays{play(phrase(n, k), entered + kPhraseDelayMs)});
            wait(3000);
            EXPECT_EQ(playsFrom(entered).size(), 1U) << "the phrase is spoken once only";
            // The tap comes long after the phrase was spoken, so the next screen starts a delay of
            // its own. Tapped earlier, it would take over the one still running.
            tap(k < kPhrasesPerLesson ? "nextButton" : "nextToButton");
        }
        // Without four different phrases the checks above could not tell screens apart.
        EXPECT_EQ(distinct.size(), 4U);
        tap("homeButton");
    }
}

TEST_F(ListenAndRead, AScreenLeftWithinTheDelayIsNeverHeardAndTheNextSpeaksWhenItEnds)
{
    // Leaving at once, halfway and in the last millisecond of the delay.
    for (const std::int64_t leaveAfter : {0, kPhraseDelayMs / 2, kPhraseDelayMs - 1}) {
        SCOPED_TRACE("Next after " + std::to_string(leaveAfter) + " ms");
        relaunch();
        startLesson(1);
        const auto entered = now();
        wait(leaveAfter);
        tap("nextButton");
        // Tops the wait up to one whole delay since the first screen was entered. The second
        // phrase is due then, not a full delay after the tap: a running delay is not started
        // again, and it speaks for whichever screen is showing when it ends.
        wait(kPhraseDelayMs - leaveAfter);
        EXPECT_EQ(playsFrom(entered), Plays{play(phrase(1, 2), entered + kPhraseDelayMs)});
        // The first delay served the second screen; nothing more is due for it.
        wait(3000);
        EXPECT_EQ(playsFrom(entered).size(), 1U);
        // The third screen starts a fresh delay of its own.
        tap("nextButton");
        const auto third = now();
        wait(kPhraseDelayMs);
        EXPECT_EQ(playsFrom(third), Plays{play(phrase(1, 3), third + kPhraseDelayMs)});
    }
}

TEST_F(ListenAndRead, TwoScreensPassedWithinTheDelaySpeakOnlyTheThird)
{
    startLesson(1);
    const auto entered = now();
    // The two taps fall at 200 and 500 ms, both inside the first delay. If each entry had started
    // its own, extra plays would follow 200 and 500 ms after the expected one, and the long wait
    // below would catch them.
    wait(200);
    tap("nextButton");
    wait(300);
    tap("nextButton");
    ASSERT_EQ(frame(), listenFrame(1, 3));
    wait(2000);
    EXPECT_EQ(playsFrom(entered), Plays{play(phrase(1, 3), entered + kPhraseDelayMs)});
}

TEST_F(ListenAndRead, RepeatBeforeTheDelayPlaysAtOnceAndTheDelayedPlayStillFollows)
{
    startLesson(1);
    const auto entered = now();
    wait(200);
    tap("repeatButton");
    // Repeat is heard at the moment of the tap, with no delay of its own.
    EXPECT_EQ(playsFrom(entered), Plays{play(phrase(1, 1), entered + 200)});
    wait(kPhraseDelayMs - 200);
    // The extra parentheses are needed: EXPECT_EQ is a macro, and a comma between braces would
    // otherwise split the list into two arguments.
    EXPECT_EQ(playsFrom(entered), (Plays{play(phrase(1, 1), entered + 200),
                                         play(phrase(1, 1), entered + kPhraseDelayMs)}));
}

TEST_F(ListenAndRead, RepeatRestsForSixteenHundredMsAfterATap)
{
    struct Case {
        std::int64_t secondTapAfter;
        bool plays;
    };
    // The lock ends at exactly kRepeatLockMs: a tap one millisecond sooner is ignored, one on the
    // mark plays.
    constexpr Case cases[] = {{1, false},
                              {kRepeatLockMs / 2, false},
                              {kRepeatLockMs - 1, false},
                              {kRepeatLockMs, true},
                              {4000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("second tap after " + std::to_string(c.secondTapAfter) + " ms");
        relaunch();
        startLesson(1);
        wait(1000); // the delayed play is over
        const auto first = now();
        tap("repeatButton");
        wait(c.secondTapAfter);
        tap("repeatButton");
        Plays expected{play(phrase(1, 1), first)};
        if (c.plays) {
            expected.push_back(play(phrase(1, 1), first + c.secondTapAfter));
        }
        EXPECT_EQ(playsFrom(first), expected);
        // A tap that played locks the control again.
        tap("repeatButton");
        // No time has passed since the second tap, so this third one is refused in each case: by
        // the first tap's lock if the second was ignored, by the second's own lock if it played.
        EXPECT_EQ(playsFrom(first).size(), expected.size());
    }
}

TEST_F(ListenAndRead, AScreenEnteredWhileRepeatRestsArmsItForItsOwnPhrase)
{
    startLesson(1);
    wait(1000);
    const auto first = now();
    tap("repeatButton");
    tap("nextButton");
    tap("repeatButton");
    // Both plays carry the same time: entering the second screen armed Repeat although the first
    // tap's lock had not run out.
    EXPECT_EQ(playsFrom(first), (Plays{play(phrase(1, 1), first), play(phrase(1, 2), first)}));
    // The lock keeps the schedule of the first tap: still resting at 1000 ms, armed at 1600.
    wait(1000);
    tap("repeatButton");
    // Counting from first + 1 leaves out the two plays made at first. What remains is the second
    // screen's delayed phrase, timed from the Next tap, which also fell at first.
    EXPECT_EQ(playsFrom(first + 1), Plays{play(phrase(1, 2), first + kPhraseDelayMs)});
    // 1000 ms have gone by already, so this reaches 1600 ms after the first tap.
    wait(kRepeatLockMs - 1000);
    tap("repeatButton");
    EXPECT_EQ(playsFrom(first + 1), (Plays{play(phrase(1, 2), first + kPhraseDelayMs),
                                           play(phrase(1, 2), first + kRepeatLockMs)}));
}

// A sheet's speaker and slow button, placed on the main menu, with a phrase player of
// their own: a tap on either plays and rests both for 1600 ms; a tap while they rest
// does nothing; the lesson's phrase and its counters are never touched.
TEST_F(ListenAndRead, ASpeakerAndItsSlowButtonRestTogetherAfterATapOnEither)
{
    struct Case {
        const char* first;
        const char* second;
        std::int64_t after;
        bool secondPlays;
    };
    // Both orders are tried because either control must lock the other as well as itself; 1599 is
    // the last millisecond of the rest.
    constexpr Case cases[] = {
        {"speaker", "slow", 1, false},
        {"slow", "speaker", 1, false},
        {"slow", "slow", 1599, false},
        {"speaker", "slow", 1599, false},
        {"slow", "speaker", kRepeatLockMs, true},
        {"speaker", "slow", kRepeatLockMs, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second + " after " +
                     std::to_string(c.after) + " ms");
        relaunch();
        for (const char* name : {"speaker", "slow"}) {
            auto button = std::make_shared<DisplayObject>(NodeType::Button, name);
            // A button made by hand has to be given a size here, so that there is an area for a
            // tap to hit.
            button->width = button->height = 40;
            session().root().addChild(button);
        }
        PhrasePlayer player(course().context());
        player.renewTimers();
        player.armReplay({"speaker", "speakerClick", "slow", "slowClick"}, "hola");
        const auto first = now();
        // The slow button is expected to play the phrase's sound name with _slow added. The
        // control's name is turned into a string first because == on two char pointers compares
        // addresses, not letters.
        const auto heard = [](const char* control) {
            return std::string(control) == "slow" ? std::string("hola_slow") : "hola";
        };
        tap(c.first);
        wait(c.after);
        tap(c.second);
        Plays expected{play(heard(c.first), first)};
        if (c.secondPlays) {
            expected.push_back(play(heard(c.second), first + c.after));
        }
        EXPECT_EQ(playsFrom(first), expected);
        // The tap that played rests both again.
        tap("speaker");
        tap("slow");
        EXPECT_EQ(playsFrom(first).size(), expected.size());
        EXPECT_EQ(course().run().phrase.sound, "");
        for (const char* key : {"E1Right", "E1Wrong", "E1Skip"}) {
            EXPECT_EQ(stored(key), 0) << key;
        }
        player.renewTimers(); // no lock of this player outlives it
    }
}

// EN shows the meaning, and where it names another form of the phrase (the polite
// "usted", the feminine) a tap on it says that form; any other meaning takes no taps.
TEST_F(ListenAndRead, AMeaningThatNamesAnotherFormSaysItWhenTapped)
{
    // Counts how often the branch for another form ran, so the test cannot pass by finding no such
    // phrase.
    int withForms = 0;
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        startLesson(n);
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            SCOPED_TRACE("listen screen " + std::to_string(k));
            const auto& entry = session().content().catalogue.phrase(n, k);
            // Lets the screen's own phrase be spoken first; otherwise it could mix with the sound
            // of the tapped meaning.
            wait(3000);
            tap("meaningButton");
            EXPECT_TRUE(showsText(entry.meaning()));
            // Called to empty the list of sounds heard so far, so that the next call returns just
            // what the tap on the meaning plays.
            sounds();
            if (entry.hasOtherForm()) {
                ++withForms;
                EXPECT_NE(entry.meaning().find(entry.other.text), std::string::npos);
                tap("meaningText");
                EXPECT_EQ(sounds(), std::vector<std::string>{entry.other.sound});
            } else {
                EXPECT_FALSE(takesTaps(*at("meaningText")));
            }
            tap(k < kPhrasesPerLesson ? "nextButton" : "nextToButton");
        }
        tap("homeButton");
    }
    // The four questions that have a polite form, and "Estoy cansado".
    EXPECT_EQ(withForms, 5);
}

TEST_F(ListenAndRead, NextWalksTheScreensByFiveAndTheLastLeadsToQuestionOne)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        startLesson(n);
        const int b = baseFrame(n);
        // In lesson 1, whose first screen is frame 5, the walk is 5, 10, 15 and 20. The step to
        // question one is ten frames rather than five, to frame 30.
        for (const int offset : {0, 5, 10}) {
            ASSERT_EQ(frame(), b + offset);
            // The control is absent from these screens, not merely hidden.
            EXPECT_EQ(at("nextToButton"), nullptr);
            tap("nextButton");
        }
        ASSERT_EQ(frame(), b + 15);
        EXPECT_EQ(at("nextButton"), nullptr) << "screen 4 has its own control in Next's place";
        tap("nextToButton");
        EXPECT_EQ(frame(), b + 25);
        tap("homeButton");
    }
}

TEST_F(ListenAndRead, HomeOrBackOnAnyScreenZeroesTheCountsAndShowsTheMenu)
{
    for (const bool home : {true, false}) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            SCOPED_TRACE(std::string(home ? "Home" : "Back") + " on listen screen " +
                         std::to_string(k));
            relaunch();
            startLesson(2);
            for (int i = 1; i < k; ++i) {
                tap("nextButton");
            }
            // Counts left over from elsewhere: the lesson must not carry any of them.
            auto& store = session().store();
            // Set after the screen is reached, so that starting the lesson cannot clear them
            // before Home or Back does.
            for (const char* key : {"E1Right", "E1Wrong", "E1Skip", "hearingFlag"}) {
                store.set(key, 1.0);
            }
            // The lesson's state lives in two places, the store's keys and the run's own fields;
            // leaving has to clear both.
            course().run().lesson.missedQuestion = course().run().lesson.listeningPass =
                course().run().lesson.listeningPassNext = 1;
            // The test has not waited since the lesson started, so the phrase is still due when
            // the menu appears.
            const auto left = now();
            if (home) {
                tap("homeButton");
            } else {
                key(kBackKeyCode);
            }
            ASSERT_EQ(frame(), kMainMenuFrame);
            for (const char* key : {"E1Right", "E1Wrong", "E1Skip", "hearingFlag"}) {
                EXPECT_EQ(stored(key), 0) << key;
            }
            EXPECT_EQ(course().run().lesson.missedQuestion, 0);
            EXPECT_EQ(course().run().lesson.listeningPass, 0);
            EXPECT_EQ(course().run().lesson.listeningPassNext, 0);
            // The phrase delay pending on the lesson never sounds on the menu.
            wait(3000);
            EXPECT_EQ(playsFrom(left), Plays{});
            // The counts are cleared but the choice of lesson is not, so Start leads back into
            // lesson 2.
            EXPECT_TRUE(at("part2.selectedPartArea")->visible);
            tap("startButton");
            EXPECT_EQ(frame(), baseFrame(2)) << "the lesson starts over at its first screen";
        }
    }
}

} // namespace
} // namespace su::test
