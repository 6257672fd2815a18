// The screens beside the lessons: glossary gallery, credits, reset, promotion and the
// one-page glossary, each reached the way a learner reaches it.

#include <set>

#include "content/catalogue.h"
#include "course_fixture.h"
#include "drive_state.h"
#include "screens/glossary_screen.h"
#include "storage/progress_files.h"

namespace su::test {
namespace {

// The two store buttons sit on different screens and must both hand over exactly this text.
const char* const kStoreSearch = "market://search?q=pub:KorvelApps";

enum class Screen { Reset, Credits, Promotion, Glossary, OnePageGlossary };

const char* screenName(Screen s)
{
    switch (s) {
    case Screen::Reset:
        return "reset";
    case Screen::Credits:
        return "credits";
    case Screen::Promotion:
        return "promotion";
    case Screen::Glossary:
        return "glossary";
    case Screen::OnePageGlossary:
        return "one-page glossary";
    }
    // The switch has no default, so a compiler can warn when a new screen is left out. This line
    // covers a value outside the enumeration.
    return "?";
}

// Builds on the course fixture with a way to reach each screen and with snapshots to compare
// before and after. A failed ASSERT in enter returns from enter alone, and the calling test goes
// on, so several tests check the frame again after leaving.
class SecondaryScreens : public CourseTest {
protected:
    // Goes from the main menu to a screen by the learner's own way there.
    void enter(Screen s)
    {
        // The routes start from buttons of the main menu, so a test that loops over screens has to
        // return there before the next round.
        ASSERT_EQ(frame(), kMainMenuFrame);
        switch (s) {
        case Screen::Reset:
            tap("resetButton");
            ASSERT_EQ(frame(), kResetFrame);
            break;
        case Screen::Credits:
            key(kMenuKeyCode);
            tap("options_mc.aboutButton");
            ASSERT_EQ(frame(), kCreditsFrame);
            break;
        case Screen::Promotion:
            // The promotion follows the results of lesson 5. The route picks that lesson, skips
            // through it and moves on from its results, so it also leaves a played lesson in the
            // progress files.
            tap("part5.part5Button");
            tap("startButton");
            skipWholeLesson();
            ASSERT_EQ(frame(), resultsFrame(5));
            tap("nextLessonButton");
            ASSERT_EQ(frame(), kPromoFrame);
            break;
        case Screen::Glossary:
            tap("glossaryButton");
            ASSERT_EQ(frame(), kGalleryFrame);
            break;
        case Screen::OnePageGlossary:
            // No navigation leads here; the frame is built all the same.
            course().timeline().gotoAndStop(kOnePageGlossaryFrame);
            ASSERT_EQ(frame(), kOnePageGlossaryFrame);
            break;
        }
    }

    // The whole display tree as JSON. Two equal snapshots show that nothing recorded in it
    // changed, not just the parts a test thought of.
    nlohmann::ordered_json stage() { return stageJson(session().root()); }
    // Takes the links out as it reads them. A bare call therefore empties the list, so the next
    // one holds just what came after it.
    std::vector<std::string> links() { return session().links.takeLinks(); }
    std::vector<std::string> keyUpHandlers() { return session().keys.keyUp.names(); }
    std::vector<std::string> keyDownHandlers() { return session().keys.keyDown.names(); }

    // Every file in the data directory, name to content.
    std::map<std::string, std::string> dataFiles()
    {
        // A map sorts by name, so two listings compare equal whatever order the directory gives
        // its entries in.
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
            out[e.path().filename().string()] = file(e.path().filename().string());
        }
        return out;
    }

    std::set<std::string> visibleTexts()
    {
        std::set<std::string> out;
        session().root().forEach([&out](DisplayObject& o) {
            // Hidden texts are left out, and a text shown twice appears once in the set.
            if (o.type == NodeType::Text && visibleOnStage(o)) {
                out.insert(displayText(o));
            }
        });
        return out;
    }
};

TEST_F(SecondaryScreens, TheMenuKeyDoesNothingOnAnyOfThem)
{
    for (Screen s : {Screen::Reset, Screen::Credits, Screen::Promotion, Screen::Glossary,
                     Screen::OnePageGlossary}) {
        SCOPED_TRACE(screenName(s));
        enter(s);
        const int here = frame();
        // With no key-up handler on the screen, the Menu key has nothing to open. The snapshot
        // then shows that the stage really stays as it was.
        EXPECT_EQ(keyUpHandlers(), std::vector<std::string>{});
        const auto before = stage();
        key(kMenuKeyCode);
        // The code 95 is an underscore, which must do as little here as the Menu key.
        key(95);
        EXPECT_EQ(frame(), here);
        EXPECT_EQ(stage(), before);
        tap("homeButton");
        ASSERT_EQ(frame(), kMainMenuFrame);
        EXPECT_FALSE(at("options_mc")->visible);
    }
}

TEST_F(SecondaryScreens, HomeAndBackReturnToTheMenu)
{
    // The one-page glossary is left out because its frame has no Back handler. Home is tried on
    // each screen before Back.
    for (Screen s : {Screen::Reset, Screen::Credits, Screen::Promotion, Screen::Glossary}) {
        for (const bool byBack : {false, true}) {
            SCOPED_TRACE(std::string(screenName(s)) + (byBack ? ", Back" : ", Home"));
            enter(s);
            if (byBack) {
                EXPECT_TRUE(keyDown(kBackKeyCode));
                EXPECT_EQ(keyDownHandlers(), std::vector<std::string>{})
                    << "Back leaves no Back handler behind";
            } else {
                tap("homeButton");
                // The screen's Back handler is left over and takes the next Back press.
                EXPECT_TRUE(keyDown(kBackKeyCode));
            }
            EXPECT_EQ(frame(), kMainMenuFrame);
            EXPECT_FALSE(session().exited());
            EXPECT_FALSE(at("splashScreen1")->visible);
            // Exactly one name: the menu's handler is put back on each return and does not pile up
            // over the eight rounds.
            EXPECT_EQ(keyUpHandlers(), std::vector<std::string>{"fl_OptionsMenuHandler"});
        }
    }
}

// ------------------------------------------------------------------------ glossary

class Glossary : public SecondaryScreens {
protected:
    void SetUp() override
    {
        SecondaryScreens::SetUp();
        // The resting place comes from the authored timeline and not from the strip on screen, so
        // a strip that starts in the wrong place is noticed. The frame is checked as well as the
        // name, as an instance belongs to certain frames.
        for (const auto& authored : course().timeline().instances()) {
            if (authored.name == "gallery_items" && authored.holds(kGalleryFrame)) {
                authoredX_ = authored.x;
            }
        }
        enter(Screen::Glossary);
    }
    // Looked up anew at each call, because entering the glossary again can put another strip on
    // the stage.
    DisplayObject& strip() { return *at("gallery_items"); }
    // Where the strip stands with a page shown and at rest.
    double restX(int page) const { return authoredX_ - kGalleryPageWidth * (page - 1); }
    int page() { return static_cast<int>(course().screens().glossary.pages().current); }
    void swipeLeft() { session().gestures.deliverSwipe(-1, 0); }
    void swipeRight() { session().gestures.deliverSwipe(1, 0); }
    // At rest means four things together: the page number, the exact position, no steps left in a
    // slide, and no frame handler still on the strip. Exact comparison works because the slide is
    // made of whole steps.
    void expectAtRest(int expectedPage)
    {
        EXPECT_EQ(page(), expectedPage);
        EXPECT_EQ(strip().x, restX(expectedPage));
        EXPECT_EQ(course().screens().glossary.pages().slideSteps, 0);
        EXPECT_TRUE(strip().enterFrame.empty());
    }
    // A slide's display frames and one more: any slide started by now is over.
    void waitOutSlide() { wait((kGallerySlideSteps + 1) * 1000 / session().scheduler.fps() + 1); }
    double authoredX_ = 0;
};

TEST_F(Glossary, EntryStartsOnPageOneStandingStill)
{
    EXPECT_EQ(course().screens().glossary.pages().total, kGalleryPages);
    expectAtRest(1);
    // The full lists are compared, so a second handler left from an earlier entry would fail here
    // too.
    EXPECT_EQ(session().gestures.swipe.names(),
              std::vector<std::string>{"fl_SwipeToGoToNextPreviousFrame"});
    EXPECT_EQ(keyDownHandlers(), std::vector<std::string>{"handleOnKeyDownGlossary"});
    EXPECT_TRUE(visibleTexts().count("Glossary Unit 1"));
}

TEST_F(Glossary, ARightSwipeOnPageOneAndAVerticalSwipeDoNothing)
{
    swipeRight();
    session().gestures.deliverSwipe(0, -1);
    session().gestures.deliverSwipe(0, 1);
    waitOutSlide();
    expectAtRest(1);
    // The vertical swipe is tried once more on page 2, where a page lies on either side and a
    // wrong move could not be hidden by the end of the strip.
    swipeLeft();
    waitOutSlide();
    session().gestures.deliverSwipe(0, 1);
    waitOutSlide();
    expectAtRest(2);
}

TEST_F(Glossary, EightLeftSwipesReachPageNineAndANinthDoesNothing)
{
    for (int p = 2; p <= kGalleryPages; ++p) {
        swipeLeft();
        // The number changes with the swipe itself and the strip follows over the next frames, so
        // the page is checked before the wait and the position after it.
        EXPECT_EQ(page(), p) << "the page number changes at once";
        waitOutSlide();
        expectAtRest(p);
    }
    EXPECT_EQ(strip().x, authoredX_ - 8 * 480);
    // The swipe past the end must not be kept for later either: the single right swipe after it
    // has to lead straight to page 8.
    swipeLeft();
    waitOutSlide();
    expectAtRest(kGalleryPages);
    swipeRight();
    waitOutSlide();
    expectAtRest(kGalleryPages - 1);
}

TEST_F(Glossary, ASlideMovesOnePageInTenDisplayFramesOfFortyEightPixels)
{
    swipeLeft();
    for (int step = 1; step <= kGallerySlideSteps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const auto frames = session().scheduler.displayFrameCount();
        // One frame's time plus a millisecond, so that rounding cannot leave the clock just short
        // of the frame. The next line makes sure that exactly one frame passed.
        wait(1000 / session().scheduler.fps() + 1);
        ASSERT_EQ(session().scheduler.displayFrameCount(), frames + 1);
        EXPECT_EQ(strip().x, authoredX_ - kGalleryStepPx * step);
        // The count runs 1 to 9 during the slide and is back at 0 on the tenth frame, where 10 %
        // 10 is 0. The position is then 10 times 48, or 480, from where it began.
        EXPECT_EQ(course().screens().glossary.pages().slideSteps, step % kGallerySlideSteps);
        // The strip's content moves with it.
        EXPECT_EQ(stageX(*at("gallery_items.imageHolder_275")), strip().x);
    }
    expectAtRest(2);
    // A handler still on the strip after the tenth step would move it on; this wait would show it.
    wait(100);
    expectAtRest(2);
}

TEST_F(Glossary, SwipesDuringASlideAlwaysComeToRestUnderThePageShown)
{
    // Swipes may come faster than slides finish. The gaps run from none to 100 ms, so they fall
    // before a slide begins and in the middle of one.
    struct Case {
        std::string swipes; // L and R, in order
        int gapMs;          // between two swipes
    };
    const std::vector<Case> cases = {
        {"LL", 0},   {"LLL", 50},    {"LR", 0},          {"LR", 100},
        {"LRR", 30}, {"LLRL", 20},   {"LLLLLLLLLL", 10}, {"LLLLLLLLLLRRRRRRRRRRR", 40},
        {"RL", 0},   {"LRLRLR", 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.swipes + " every " + std::to_string(c.gapMs) + " ms");
        // Going out and in again brings each case back to page 1, whatever the one before left
        // behind.
        tap("homeButton");
        tap("glossaryButton");
        expectAtRest(1);
        int expected = 1;
        for (char d : c.swipes) {
            if (d == 'L') {
                swipeLeft();
                // Swipes at either end are lost and not saved up. Ten to the left stop at page 9,
                // and of the eleven to the right that follow eight are enough to reach page 1.
                expected = std::min(expected + 1, kGalleryPages);
            } else {
                swipeRight();
                expected = std::max(expected - 1, 1);
            }
            EXPECT_EQ(page(), expected);
            wait(c.gapMs);
            // Checked after each swipe, not just at the end: the strip may not pass the first or
            // the last page even while it moves.
            EXPECT_LE(strip().x, authoredX_);
            EXPECT_GE(strip().x, restX(kGalleryPages));
        }
        wait(3000);
        expectAtRest(expected);
    }
}

TEST_F(Glossary, LeavingAndComingBackShowsPageOneStandingStill)
{
    for (const bool byBack : {false, true}) {
        SCOPED_TRACE(byBack ? "Back" : "Home");
        // Four swipes from page 1 lead to page 5. The second round needs the first to have ended
        // on page 1 again.
        for (int i = 0; i < 4; ++i) {
            swipeLeft();
            waitOutSlide();
        }
        expectAtRest(5);
        if (byBack) {
            key(kBackKeyCode);
        } else {
            tap("homeButton");
        }
        ASSERT_EQ(frame(), kMainMenuFrame);
        tap("glossaryButton");
        expectAtRest(1);
        waitOutSlide();
        expectAtRest(1);
    }
}

TEST_F(Glossary, ASlideRunningWhenTheGlossaryIsLeftTouchesNothing)
{
    swipeLeft();
    swipeLeft();
    swipeLeft(); // one slide running, two waiting
    wait(50);
    // The shared pointer keeps the old strip alive after the screen has dropped it, so its
    // position can still be read.
    const auto old = strip().shared_from_this();
    const double leftAt = old->x;
    // Makes sure that the slide had begun; otherwise the strip's standing still later would prove
    // nothing.
    ASSERT_LT(leftAt, authoredX_);
    tap("homeButton");
    ASSERT_EQ(frame(), kMainMenuFrame);
    const auto menu = stage();
    wait(1000);
    EXPECT_EQ(old->x, leftAt) << "a strip no longer on screen moved";
    EXPECT_EQ(stage(), menu);
    tap("glossaryButton");
    expectAtRest(1);
    wait(1000);
    expectAtRest(1);
    // The slides that were waiting belonged to the strip that is gone.
    swipeLeft();
    wait(1000);
    expectAtRest(2);
}

TEST_F(Glossary, ASwipeOnAnotherScreenChangesNothing)
{
    tap("homeButton");
    const auto menu = stage();
    // The page number outlives the screen, so a swipe handler still active in the menu could
    // change it without any mark on the stage.
    const double pageBefore = course().screens().glossary.pages().current;
    swipeLeft();
    swipeRight();
    wait(200);
    EXPECT_EQ(stage(), menu);
    EXPECT_EQ(course().screens().glossary.pages().current, pageBefore);
    tap("startButton");
    const auto lesson = stage();
    swipeLeft();
    // No time passes, but whatever is already due gets to run before the comparison.
    wait(0);
    EXPECT_EQ(stage(), lesson);
    EXPECT_EQ(frame(), baseFrame(1));
    tap("homeButton");
    tap("glossaryButton");
    expectAtRest(1);
}

// ------------------------------------------------------------------------- credits

TEST_F(SecondaryScreens, EachCreditPhotoOpensItsOwnLinkAndTheScreenStays)
{
    enter(Screen::Credits);
    const auto& table = courseContent().creditLinks;
    // The loop below reads 14 entries by index, so a table of another size stops the test first.
    ASSERT_EQ(table.size(), 14U);
    // Empties the list, so the first photo is not blamed for a link opened earlier.
    links();
    const auto before = stage();
    for (int n = 1; n <= 14; ++n) {
        SCOPED_TRACE("creditPhoto" + std::to_string(n));
        EXPECT_EQ(at("creditPhoto" + std::to_string(n))->click.names(),
                  std::vector<std::string>{"creditPhoto" + std::to_string(n) + "Click"});
        tap("creditPhoto" + std::to_string(n));
        // The photos are numbered from 1 and the table from 0, so creditPhoto1 belongs to entry 0.
        // One link per tap, and the right one, is what the whole-list comparison shows.
        EXPECT_EQ(links(), std::vector<std::string>{table[static_cast<std::size_t>(n - 1)]});
        EXPECT_EQ(frame(), kCreditsFrame);
        EXPECT_EQ(stage(), before);
    }
    EXPECT_TRUE(sounds().empty());
}

TEST_F(SecondaryScreens, TheCreditsShowTheirHeadings)
{
    enter(Screen::Credits);
    const auto texts = visibleTexts();
    for (const char* heading : {"Credits", "Developers:", "Graphic Design:",
                                "English / Spanish Teacher:", "Photography by:"}) {
        EXPECT_TRUE(texts.count(heading)) << heading;
    }
}

// --------------------------------------------------------------------------- reset

TEST_F(SecondaryScreens, YesOnAFreshInstallDeletesNothingAndTheMenuIsUnchanged)
{
    const auto files = dataFiles();
    // The tiles are kept before the reset and compared node by node with the rebuilt menu, as a
    // reset with nothing to clear must give the same picture.
    std::vector<nlohmann::ordered_json> tiles;
    for (int n = 1; n <= kLessonCount; ++n) {
        tiles.push_back(nodeJson(*at("part" + std::to_string(n))));
    }
    enter(Screen::Reset);
    tap("yesResetButton");
    ASSERT_EQ(frame(), kMainMenuFrame);
    EXPECT_EQ(dataFiles(), files);
    for (int n = 1; n <= kLessonCount; ++n) {
        EXPECT_EQ(nodeJson(*at("part" + std::to_string(n))), tiles[n - 1]) << "tile " << n;
    }
    EXPECT_EQ(course().run().selectedLesson, 1);
}

// Leaves something of each kind for a reset to clear: a perfect score, a skipped lesson, and
// overlays hidden by hand and by file. The selection of lesson 4 is the one thing that is to
// survive.
class ResetAfterPlaying : public SecondaryScreens {
protected:
    // Lesson 1 played perfectly with its listen overlay hidden for good, lesson 3
    // skipped through, the other overlays hidden by their files, and lesson 4 selected.
    void SetUp() override
    {
        SecondaryScreens::SetUp();
        tap("startButton");
        // The box must be ticked before the overlay is closed by its back layer; the file checked
        // below shows that the choice was stored.
        tap("infoMessage1.hideMsgCheckbox");
        tap("infoMessage1.msgBackLayer");
        playLessonPerfectly();
        tap("homeButton");
        tap("part3.part3Button");
        tap("startButton");
        skipWholeLesson();
        tap("homeButton");
        for (int i = 2; i <= 4; ++i) {
            writeFile(ProgressFiles::settingFileName("HideInfo" + std::to_string(i)), "1");
        }
        tap("part4.part4Button");
        keyDown(kBackKeyCode); // the lessons' Back handler, left over
        ASSERT_EQ(frame(), kMainMenuFrame);
        // The three numbers are right, wrong and skipped answers. The perfect lesson gives 12
        // right and the skipped one 12 skipped. These checks stop the setup if there is nothing to
        // reset, and GoogleTest then leaves out the test body.
        ASSERT_EQ(file("dataqvt-001-l1.txt"), "12|0|0");
        ASSERT_EQ(file("dataqvt-001-l3.txt"), "0|0|12");
        ASSERT_EQ(file("dataqvt-001-setting-HideInfo1.txt"), "1");
        ASSERT_EQ(at("part1.rightResumeStat")->text, "12");
        ASSERT_TRUE(at("part1.starLvl5")->visible);
    }
};

TEST_F(ResetAfterPlaying, YesClearsEveryTileAndEverySettingAndKeepsTheSelection)
{
    enter(Screen::Reset);
    tap("yesResetButton");
    ASSERT_EQ(frame(), kMainMenuFrame);
    for (const auto& name : ownedFileNames()) {
        // The text file() gives for a file that is not there. The reset has to remove the files,
        // not write zeros into them.
        EXPECT_EQ(file(name), "<absent>") << name;
    }
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("tile " + std::to_string(n));
        const std::string tile = "part" + std::to_string(n) + ".";
        for (const char* stat : {"rightResumeStat", "wrongResumeStat", "skipResumeStat"}) {
            EXPECT_EQ(at(tile + stat)->text, "0") << stat;
        }
        EXPECT_TRUE(at(tile + "starLvl0")->visible);
        // Star level 0 is shown alone; the five others, among them the one that lesson 1 had
        // earned, must be hidden again.
        for (int star = 1; star <= 5; ++star) {
            EXPECT_FALSE(at(tile + "starLvl" + std::to_string(star))->visible);
        }
        EXPECT_EQ(at(tile + "selectedPartArea")->visible, n == 4);
    }
    // The selection is checked in the running course and in what is stored, since either could be
    // reset without the other.
    EXPECT_EQ(course().run().selectedLesson, 4);
    EXPECT_EQ(stored("lessonSelected"), 4);

    // Every overlay shows again, its box clear.
    tap("startButton");
    ASSERT_EQ(frame(), baseFrame(4));
    EXPECT_TRUE(at("infoMessage1")->visible);
    EXPECT_FALSE(at("infoMessage1.hideMsgCheckbox")->selected);
    tap("infoMessage1.msgBackLayer");
    // Three steps forward and then nextToButton lead to the part of the lesson where the second
    // overlay belongs. Its setting was written straight to a file, unlike the first one's.
    for (int k = 1; k <= 3; ++k) {
        tap("nextButton");
    }
    tap("nextToButton");
    EXPECT_TRUE(at("infoMessage2")->visible);
    EXPECT_FALSE(at("infoMessage2.hideMsgCheckbox")->selected);
}

TEST_F(ResetAfterPlaying, NoHomeAndBackDeleteNothing)
{
    // Taken once before the loop, so each round is compared with the state before the first and a
    // small change in one round cannot pass as the starting point of the next.
    const auto files = dataFiles();
    for (const std::string way : {"noResetButton", "homeButton", "back"}) {
        SCOPED_TRACE(way);
        enter(Screen::Reset);
        if (way == "back") {
            EXPECT_TRUE(keyDown(kBackKeyCode));
        } else {
            tap(way);
            keyDown(kBackKeyCode); // the reset screen's Back handler, left over
        }
        ASSERT_EQ(frame(), kMainMenuFrame);
        EXPECT_EQ(dataFiles(), files);
        EXPECT_EQ(at("part1.rightResumeStat")->text, "12");
        EXPECT_TRUE(at("part4.selectedPartArea")->visible);
    }
}

// ----------------------------------------------------------------------- promotion

TEST_F(SecondaryScreens, LeavingThePromotionShowsTheMenuWithLessonOneSelected)
{
    for (const std::string way : {"homeButton", "homeMiniButton", "back"}) {
        SCOPED_TRACE(way);
        enter(Screen::Promotion);
        // The route went in through lesson 5, so the selection has already moved back to 1 when
        // the promotion is shown and not first when it is left.
        EXPECT_EQ(course().run().selectedLesson, 1);
        if (way == "back") {
            // The lesson's and the promotion's Back handlers both take this press.
            EXPECT_TRUE(keyDown(kBackKeyCode));
            EXPECT_EQ(keyDownHandlers(), std::vector<std::string>{});
        } else {
            // The mini button carries a handler of the same name as the home button, which fits
            // the two leading to the same place.
            EXPECT_EQ(at(way)->click.names(), std::vector<std::string>{"homeButtonClick"});
            tap(way);
            // Spends the Back handlers left over after a button, so the next round does not begin
            // with them.
            keyDown(kBackKeyCode);
        }
        ASSERT_EQ(frame(), kMainMenuFrame);
        EXPECT_EQ(course().run().selectedLesson, 1);
        for (int n = 1; n <= kLessonCount; ++n) {
            EXPECT_EQ(at("part" + std::to_string(n) + ".selectedPartArea")->visible, n == 1);
        }
    }
}

TEST_F(SecondaryScreens, BothStoreButtonsHandTheSameSearchToTheSystem)
{
    // The splash has to be over first. It would otherwise go away by itself between the two
    // snapshots and look like a change made by the button.
    wait(kSplashOverMs + 100);
    links();
    auto before = stage();
    tap("moreLessonsButton");
    EXPECT_EQ(links(), std::vector<std::string>{kStoreSearch});
    EXPECT_EQ(frame(), kMainMenuFrame);
    EXPECT_EQ(stage(), before);

    // Getting to the promotion plays through a lesson, so the links are emptied and the snapshot
    // is taken again once the screen is reached.
    enter(Screen::Promotion);
    links();
    before = stage();
    tap("androidMarketButton");
    EXPECT_EQ(links(), std::vector<std::string>{kStoreSearch});
    EXPECT_EQ(frame(), kPromoFrame);
    EXPECT_EQ(stage(), before);
}

TEST_F(SecondaryScreens, TheOnePageGlossaryHasHomeAndAHintThatDoesNothing)
{
    enter(Screen::OnePageGlossary);
    // The button does have a handler, so the equal snapshots below show a handler that changes
    // nothing and not a button that is missing one.
    EXPECT_EQ(at("hintButton")->click.names(), std::vector<std::string>{"hintButtonClick"});
    EXPECT_TRUE(visibleTexts().count("Glossary Unit 1"));
    const auto before = stage();
    tap("hintButton");
    EXPECT_EQ(stage(), before);
    EXPECT_EQ(frame(), kOnePageGlossaryFrame);
    EXPECT_EQ(keyDownHandlers(), std::vector<std::string>{}) << "the frame has no Back handler";
    tap("homeButton");
    EXPECT_EQ(frame(), kMainMenuFrame);
}

} // namespace
} // namespace su::test
