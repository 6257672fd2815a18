/*
 * Sets up the main menu on each entry and answers its buttons. The enter method deals with the
 * splash and options sheet, the store, the run's counters and the tiles' scores before it wires
 * the tiles; openStore has to come before wireTiles, which reads the stored selection through the
 * pointer that openStore puts in the run. The selected lesson's number lives in the run:
 * selectLesson changes it, startSelectedLesson and leadsTo read it. The preview method writes
 * scores, stars and review texts into a screen it is handed and leaves this object's own tile
 * records alone.
 */
#include "screens/main_menu_screen.h"

#include "content/catalogue.h"
#include "course/controls.h"
#include "course/frames.h"
#include "lesson/rating.h"
#include "lesson/score_text.h"
#include "runtime/log.h"

#include <string_view>

namespace su {

namespace {

// The highest star level: with starLvl0 for no score, each tile has six star clips, starLvl0 to
// starLvl5.
constexpr int kStarLevels = 5;

std::string tileButton(int n)
{
    return "part" + std::to_string(n) + "Button";
}

// The order is that of the score text's fields: field 0 goes to the first name, field 1 to the
// second, field 2 to the third.
constexpr const char* kStatNames[] = {"rightResumeStat", "wrongResumeStat", "skipResumeStat"};

// Whether a tile with this stored score text shows the star level `star`: none stored
// shows level 0; a stored score shows its rating's level, and none when that is 0.
bool starShown(int star, const std::string& text)
{
    if (text.empty()) {
        return star == 0;
    }
    // The first field is taken without a check, so a text that is not empty must split into at
    // least one field. At level 3 only star 3 answers true; at level 0 all six answer false.
    const int level = rateEffectiveness(scoreFieldToInt(splitScoreText(text)[0])).starLevel;
    return star != 0 && star == level;
}

} // namespace

void MainMenuScreen::preview(DisplayObject& screen, const ScreenPlace& /*at*/) const
{
    // A path that the screen lacks is passed over, so the review card or the streak may be absent.
    auto setText = [&](const std::string& path, const std::string& text) {
        if (DisplayObject* o = screen.find(path)) {
            o->text = text;
        }
    };
    for (int n = 1; n <= lessons_; ++n) {
        // Without a stored text the three counts stay as the screen has them, but the star loop
        // below still runs and leaves level 0 showing.
        const std::string text = context_.peekScoreFile(lessonId(n));
        if (!text.empty()) {
            const auto fields = splitScoreText(text);
            for (std::size_t f = 0; f < 3 && f < fields.size(); ++f) {
                setText(tilePath(n, kStatNames[f]), fields[f]);
            }
        }
        for (int star = 0; star <= kStarLevels; ++star) {
            if (DisplayObject* o = screen.find(tilePath(n, "starLvl" + std::to_string(star)))) {
                o->visible = starShown(star, text);
            }
        }
    }
    setText("reviewCard.reviewDueText", reviewDueText());
    setText("streakText", streakText());
}

void MainMenuScreen::enter(const ScreenPlace& /*at*/)
{
    showSplashAndOptions();
    static constexpr Control<MainMenuScreen> kGlossary[] = {
        {"glossaryButton", "glossaryButtonClick", &MainMenuScreen::openGlossary,
         "glossaryButtonOver", "glossaryButtonOut"},
    };
    wireControls(context_, *this, kGlossary);
    openStore();
    startNewRun();
    showTileScores();

    static constexpr Control<MainMenuScreen> kMenuButtons[] = {
        {"exitTopButton", "exitTopButtonClick", &MainMenuScreen::leaveApp},
        {"optionsMenuButton", "optionsMenuButtonClick", &MainMenuScreen::toggleOptionsMenu},
        {"moreLessonsButton", "moreLessonsButtonClick", &MainMenuScreen::openPublishersApps},
        {"resetButton", "resetButtonClick", &MainMenuScreen::openReset},
    };
    wireControls(context_, *this, kMenuButtons);
    // Holds the playhead on the menu's frame until a button moves it.
    context_.timeline().stop();
    wireTiles();

    static constexpr Control<MainMenuScreen> kStart[] = {
        {"startButton", "startButtonOutClick", &MainMenuScreen::startSelectedLesson,
         "startButtonOutOver", "startButtonOut"},
    };
    wireControls(context_, *this, kStart);
    showReview();
}

// The card and the streak are on stage only when there is something to show.
void MainMenuScreen::showReview()
{
    // Each part is probed first because it may be absent; the card's text and its button are
    // reached only when the card is there.
    if (context_.probe("reviewCard") != nullptr) {
        context_.setText("reviewCard.reviewDueText", reviewDueText());
        context_.onClick("reviewCard.reviewCardButton", "reviewCardButtonClick",
                         [this] { reviewCardButtonClick(); });
    }
    if (context_.probe("streakText") != nullptr) {
        context_.setText("streakText", streakText());
    }
}

std::string MainMenuScreen::reviewDueText() const
{
    return std::to_string(context_.review().duePhrases().size());
}

std::string MainMenuScreen::streakText() const
{
    return std::to_string(context_.review().streak()) + " days in a row";
}

void MainMenuScreen::reviewCardButtonClick()
{
    context_.timeline().gotoAndStop("review");
}

void MainMenuScreen::leave()
{
    // The pointer is null until the menu has been entered once. Only the waiting timer is stopped
    // here, not a fade that has already begun.
    if (timerSplash_) {
        timerSplash_->stop();
    }
}

void MainMenuScreen::showSplashAndOptions()
{
    // Each visit gets a fresh timer, but it is started only when the flag is 1. Moving the flag to
    // 2 makes every later visit hide the splash at once, unless markSplashToCome sets it to 1
    // again.
    timerSplash_ = std::make_unique<Timer>(context_.platform().scheduler, kSplashMs);
    if (splashFlag_ == 1) {
        timerSplash_->tick.add("splashOnTimer", [this](TimerEvent& e) { fadeOutSplash(e); });
        timerSplash_->start();
        splashFlag_ = 2;
    } else {
        context_.setVisible("splashScreen1", false);
    }
    context_.setVisible("options_mc", false);
    context_.onClick("options_mc.aboutButton", "showAbout", [this] { showAbout(); });
    // A tap outside the open sheet closes it and goes no further.
    context_.onClick("options_mc.optionsBackdrop", "optionsBackdropClick",
                     [this] { context_.setVisible("options_mc", false); });
    context_.platform().keys.keyUp.add("fl_OptionsMenuHandler",
                                       [this](KeyEvent& e) { toggleOptionsSheet(e); });
}

void MainMenuScreen::openStore()
{
    // Zero means that no lesson is selected: it fails the range check in startSelectedLesson and
    // leadsTo. It stands until wireTiles puts the restored selection in its place.
    context_.run().selectedLesson = 0;
    SharedObject* store = &context_.platform().sharedObjects.getLocal(kStoreName);
    context_.run().store = store;
    for (const char* key : {"firstName", "lastName"}) {
        if (auto v = store->get(key); v && std::holds_alternative<std::string>(*v)) {
            debugLog(std::string(key) + ": " + std::get<std::string>(*v));
        }
    }
}

// Every visit of the menu ends the lesson that was running.
void MainMenuScreen::startNewRun()
{
    auto& lesson = context_.run().lesson;
    lesson.right = lesson.wrong = lesson.skipped = 0;
    lesson.missedQuestion = lesson.listeningPass = lesson.listeningPassNext = 0;
    phrase_.renewTimers();
    lesson_.resetLessonCounters();
}

void MainMenuScreen::showTileScores()
{
    // Every tile first goes back to level 0 with the other stars hidden, so that a star from an
    // earlier visit cannot stay beside the new one.
    for (int n = 1; n <= lessons_; ++n) {
        context_.setVisible(tilePath(n, "starLvl0"), true);
        for (int star = 1; star <= kStarLevels; ++star) {
            context_.setVisible(tilePath(n, "starLvl" + std::to_string(star)), false);
        }
    }
    for (int n = 1; n <= lessons_; ++n) {
        // The entry is assigned in place; the vector must keep its size and its strings, since the
        // registry watches them. Lesson n has index n - 1.
        tiles_.texts[static_cast<std::size_t>(n - 1)] = context_.readScoreFile(lessonId(n));
    }
    for (int n = 1; n <= lessons_; ++n) {
        const auto& text = tiles_.texts[static_cast<std::size_t>(n - 1)];
        if (text.empty()) {
            continue;
        }
        auto& fields = tiles_.fields[static_cast<std::size_t>(n - 1)];
        fields = splitScoreText(text);
        // A score with fewer than three fields keeps the authored "0" where one is missing.
        for (std::size_t f = 0; f < 3 && f < fields.size(); ++f) {
            context_.setText(tilePath(n, kStatNames[f]), fields[f]);
        }
        // Both values are overwritten for each scored lesson, so after the loop they belong to the
        // highest-numbered lesson that has a score. With scores for lessons 1 and 3, they hold
        // those of lesson 3.
        tiles_.lastRight = scoreFieldToInt(fields[0]);
        const Rating rating = rateEffectiveness(tiles_.lastRight);
        tiles_.lastPercentage = rating.percentage;
        // The rated star is shown before level 0 is hidden, and the order matters when the rating
        // is level 0: the clip is switched on and then off, so the tile shows no star, just as
        // starShown has it for the preview.
        context_.setVisible(tilePath(n, "starLvl" + std::to_string(rating.starLevel)), true);
        context_.setVisible(tilePath(n, "starLvl0"), false);
    }
}

// The tiles share one routine; each keeps its own handler names (part1ButtonClick …).
void MainMenuScreen::wireTiles()
{
    // All marks are cleared before the restored one is shown, which leaves exactly one tile
    // marked.
    for (int n = 1; n <= lessons_; ++n) {
        context_.setVisible(tilePath(n, "selectedPartArea"), false);
    }
    // For lesson 2 the button is part2Button inside tile 2, and its handlers are part2ButtonClick,
    // part2ButtonOver and part2ButtonOut.
    const ControlFamily tiles{
        lessons_,
        [](int n) { return tilePath(n, tileButton(n)); },
        [](int n) { return tileButton(n) + "Click"; },
        [](int n) { return tileButton(n) + "Over"; },
        [](int n) { return tileButton(n) + "Out"; },
    };
    wireFamily(context_, tiles, [this](int n) { selectLesson(n); });
    const int selected = restoredSelection(context_.run().store->get("lessonSelected"), lessons_);
    context_.setVisible(tilePath(selected, "selectedPartArea"), true);
    context_.run().selectedLesson = selected;
}

void MainMenuScreen::toggleOptionsSheet(KeyEvent& e)
{
    if (e.keyCode != kOptionsKeyCode && e.keyCode != kMenuKeyCode) {
        return;
    }
    // The handler lives until the menu is left; a key up on the way out finds no sheet.
    if (auto* menu = context_.probe("options_mc")) {
        menu->visible = !menu->visible;
    }
}

// The button beside Exit shows that the options menu exists, for a learner with no Menu key.
void MainMenuScreen::toggleOptionsMenu()
{
    if (auto* menu = context_.probe("options_mc")) {
        menu->visible = !menu->visible;
    }
}

void MainMenuScreen::fadeOutSplash(TimerEvent& e)
{
    // Stopping the timer on its first tick keeps a later tick from starting the fade again.
    if (e.timer != nullptr) {
        e.timer->stop();
    }
    auto* splash = context_.probe("splashScreen1");
    if (splash == nullptr) {
        return;
    }
    // The tween is handed a weak pointer, so the splash stays owned by the stage. Alpha runs from
    // 1 to 0 over kSplashFadeSeconds.
    splashTween_ = std::make_unique<AlphaTween>(
        context_.platform().scheduler, splash->weak_from_this(), 1.0, 0.0, kSplashFadeSeconds);
    splashTween_->motionFinish.add("splashFadeFinished", [this](TweenEvent&) {
        splashTween_->motionFinish.remove("splashFadeFinished");
        // The splash is looked up again, not captured, because it may have left the stage during
        // the fade. The tween must not be reset in this handler, which would destroy it in the
        // middle of its own event.
        if (auto* shown = context_.probe("splashScreen1")) {
            shown->visible = false;
        }
    });
}

void MainMenuScreen::showAbout()
{
    context_.setVisible("options_mc", false);
    context_.timeline().gotoAndStop("about");
}

void MainMenuScreen::leaveApp()
{
    context_.platform().app.exit();
}

std::vector<int> MainMenuScreen::leadsTo(const ScreenPlace& /*at*/) const
{
    // Collects the frames a tap can lead to, the selected lesson's first. With lesson 2 selected
    // and no phrase due, the list is lesson 2, glossary, about and reset. A label that the
    // timeline does not know adds nothing.
    std::vector<int> out;
    const auto& timeline = context_.timeline();
    const int selected = context_.run().selectedLesson;
    if (selected >= 1 && selected <= lessons_) {
        if (const auto frame = timeline.frameOfLabel(lessonLabel(selected))) {
            out.push_back(*frame);
        }
    }
    const bool reviewDue = !context_.review().duePhrases().empty();
    for (const std::string_view label : {"review", "glossary", "about", "reset"}) {
        if (label == "review" && !reviewDue) {
            continue;
        }
        if (const auto frame = timeline.frameOfLabel(std::string(label))) {
            out.push_back(*frame);
        }
    }
    return out;
}

void MainMenuScreen::startSelectedLesson()
{
    const int selected = context_.run().selectedLesson;
    // A number outside 1 to lessons_ has no lesson to go to, so Start then does nothing.
    if (selected >= 1 && selected <= lessons_) {
        context_.timeline().gotoAndStop(lessonLabel(selected));
    }
}

void MainMenuScreen::selectLesson(int n)
{
    // Going over all tiles removes the old mark and sets the new one in a single pass, without
    // needing to know which was selected before.
    for (int other = 1; other <= lessons_; ++other) {
        context_.setVisible(tilePath(other, "selectedPartArea"), other == n);
    }
    context_.run().selectedLesson = n;
    // The run's number serves this visit; the stored one is what wireTiles restores the selection
    // from on the next.
    lesson_.storeAndFlush("lessonSelected", n);
}

void MainMenuScreen::openGlossary()
{
    context_.timeline().gotoAndStop("glossary");
}

void MainMenuScreen::openReset()
{
    context_.timeline().gotoAndStop("reset");
}

void MainMenuScreen::openPublishersApps()
{
    context_.platform().links.open(storeLink(context_.content().storePublisher));
}

} // namespace su
