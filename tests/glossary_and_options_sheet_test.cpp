// The glossary's spoken entries and page dots, and the options menu as a sheet that keeps
// taps from what lies behind it.

#include <nlohmann/json.hpp>

#include "course/frames.h"
#include "course_fixture.h"
#include "drive.h"

namespace su::test {
namespace {

using json = nlohmann::json;

class Sheets : public CourseTest {
protected:
    json send(const std::string& command)
    {
        if (!driver_) {
            driver_ = std::make_unique<DriveSession>(session());
        }
        json answer = json::parse(driver_->handle(command));
        EXPECT_TRUE(answer.value("ok", false)) << command << ": " << answer.dump();
        return answer;
    }
    // The state without the clock, the stage and the sounds: what a feature that adds only
    // taps and sounds must leave as it is.
    json kept()
    {
        json state = send("state");
        for (const char* key : {"time", "stage", "sounds"}) {
            state.erase(key);
        }
        return state;
    }
    std::string entry(int n)
    {
        return "gallery_items.imageHolder_275.glossaryEntry" + std::to_string(n);
    }
    int filledDot()
    {
        int filled = 0;
        for (int d = 1; d <= kGalleryPages; ++d) {
            if (at("pageDots.dot" + std::to_string(d))->alpha == 1.0) {
                EXPECT_EQ(filled, 0) << "two dots filled";
                filled = d;
            }
        }
        return filled;
    }
    bool optionsShown() { return visibleOnStage(*at("options_mc")); }

    std::unique_ptr<DriveSession> driver_;
};

TEST_F(Sheets, EveryGlossaryEntrySpeaksItsPhraseByPictureOrText)
{
    wait(kSplashOverMs);
    tap("glossaryButton");
    ASSERT_EQ(frame(), kGalleryFrame);
    sounds();
    const auto& catalogue = courseContent().catalogue;
    int n = 0;
    for (int lesson = 1; lesson <= kLessonCount; ++lesson) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            // A phrase with another form is heard with it: both forms, one after the other.
            const auto& phrase = catalogue.phrase(lesson, k);
            tap(entry(++n));
            EXPECT_EQ(sounds(),
                      std::vector<std::string>{phrase.hasOtherForm() ? phrase.bothFormsSound()
                                                                     : phrase.sound})
                << "entry " << n;
        }
    }
    // The picture and the text of the first entry on the first page.
    for (const char* point : {"tapat 240 230", "tapat 240 340"}) {
        EXPECT_EQ(send(point)["tapped"], entry(1)) << point;
        EXPECT_EQ(sounds(), std::vector<std::string>{"hola"});
    }
}

TEST_F(Sheets, AnEntryWithoutACoursePhraseIsSilentAndNoControl)
{
    CourseContent content = courseContent();
    content.glossarySounds.at(0).clear();
    session_.reset();
    session_ = std::make_unique<HeadlessSession>(content, dir_.path(), 7);
    session_->launch();
    wait(kSplashOverMs);
    tap("glossaryButton");
    sounds();
    EXPECT_FALSE(visibleOnStage(*at(entry(1))));
    EXPECT_TRUE(send("tapat 240 230")["tapped"].is_null());
    EXPECT_TRUE(sounds().empty());
    tap(entry(2));
    EXPECT_EQ(sounds(), std::vector<std::string>{"buenos_dias"});
}

TEST_F(Sheets, PageDotsFollowThePageAtEverySwipeAndStopAtTheEnds)
{
    wait(kSplashOverMs);
    tap("glossaryButton");
    EXPECT_EQ(filledDot(), 1);
    send("swipe right");
    EXPECT_EQ(filledDot(), 1) << "no page before the first";
    send("swipe left");
    EXPECT_EQ(filledDot(), 2);
    send("swipe left"); // while the first slide runs
    EXPECT_EQ(filledDot(), 3);
    for (int i = 0; i < 10; ++i) {
        send("swipe left");
    }
    EXPECT_EQ(filledDot(), kGalleryPages);
    send("wait 3000");
    EXPECT_EQ(filledDot(), kGalleryPages);
    send("swipe right");
    EXPECT_EQ(filledDot(), kGalleryPages - 1);
}

TEST_F(Sheets, AGlossaryPageComingToRestIsWhatTheWindowMakesReadyAgain)
{
    // Made ready at rest, the next page stands within a stage of the one shown.
    wait(kSplashOverMs);
    tap("glossaryButton");
    for (int page = 2; page <= 3; ++page) {
        const int before = course().screenAndAnswers();
        send("swipe left");
        send("wait 1000");
        EXPECT_NE(course().screenAndAnswers(), before) << page;
        EXPECT_EQ(filledDot(), page);
    }
}

// Swipes through the glossary with taps on its entries leave everything as swipes alone
// do; the taps add only their phrases' sounds.
TEST_F(Sheets, GlossarySoundsChangeNothingElse)
{
    const auto walk = [this](bool withTaps) {
        std::vector<json> states;
        send(waitCommand(kSplashOverMs));
        send("tap glossaryButton");
        for (int page = 1; page <= 3; ++page) {
            if (withTaps) {
                send("tap " + entry(2 * page - 1));
                send("tap " + entry(2 * page));
            }
            send("swipe left");
            send("wait 500");
            states.push_back(kept());
        }
        send("tap homeButton");
        states.push_back(kept());
        return states;
    };
    const auto without = walk(false);
    relaunch();
    driver_.reset();
    const auto with = walk(true);
    EXPECT_EQ(with, without);
}

TEST_F(Sheets, ATapOutsideTheOptionsSheetClosesItAndReachesNothingBehind)
{
    wait(kSplashOverMs);
    key(kMenuKeyCode);
    ASSERT_TRUE(optionsShown());
    const json before = kept();
    // On the tile of lesson 3, and on Start, both behind the backdrop.
    for (const char* point : {"tapat 240 400", "tapat 240 660"}) {
        if (!optionsShown()) {
            key(kMenuKeyCode);
        }
        const json answer = send(point);
        if (std::string(point) == "tapat 240 400") {
            EXPECT_EQ(answer["tapped"], "options_mc.optionsBackdrop");
            EXPECT_FALSE(optionsShown());
        } else {
            EXPECT_EQ(answer["tapped"], "options_mc.aboutButton") << "the sheet's own control";
            ASSERT_EQ(frame(), kCreditsFrame);
        }
    }
    tap("homeButton");
    key(kMenuKeyCode);
    send("tapat 10 10"); // Exit's corner
    EXPECT_FALSE(optionsShown());
    EXPECT_FALSE(session().exited());
    EXPECT_EQ(frame(), kMainMenuFrame);
    EXPECT_EQ(kept()["fields"]["partSelected"], before["fields"]["partSelected"]);
}

// Opening the sheet and closing it with a tap outside leaves the menu as closing it with
// the Menu key does.
TEST_F(Sheets, TheOptionsBackdropChangesNothingElse)
{
    wait(kSplashOverMs);
    key(kMenuKeyCode);
    key(kMenuKeyCode);
    const json byKey = kept();
    key(kMenuKeyCode);
    send("tapat 240 300");
    EXPECT_FALSE(optionsShown());
    EXPECT_EQ(kept(), byKey);
}

// The menu button beside Exit opens the sheet the Menu key opens, which keeps working.
TEST_F(Sheets, TheMenuButtonOpensTheSameOptionsSheetAsTheMenuKey)
{
    wait(kSplashOverMs);
    key(kMenuKeyCode);
    const json byKey = kept();
    key(kMenuKeyCode);
    tap("optionsMenuButton");
    ASSERT_TRUE(optionsShown());
    EXPECT_EQ(kept(), byKey);
    key(kMenuKeyCode);
    EXPECT_FALSE(optionsShown());
    tap("optionsMenuButton");
    tap("options_mc.aboutButton");
    EXPECT_EQ(frame(), kCreditsFrame);
}

} // namespace
} // namespace su::test
