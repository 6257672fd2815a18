/*
 * Sets the main menu up afresh each time its frame is entered, and answers the taps on it. Frame 1
 * raises the splash flag, which the entry lowers again, so that later returns skip the splash. The
 * entry then clears the run's counts, reads each lesson's stored score onto its tile, and restores
 * the selected lesson. The entry and the tile taps set partSelected, which Start reads to choose
 * the lesson to go to.
 */
#include "shell/main_menu.h"

#include "content/course_content.h"
#include "lesson/rating.h"
#include "runtime/log.h"
#include "shell/course_timeline.h"

namespace su {

// Cuts from one bar to the next, so n bars give n + 1 fields and the result is never empty: "7|2|"
// gives "7", "2" and "", and an empty text gives one empty field. The menu's entry relies on this
// when it reads the first field unchecked.
std::vector<std::string> splitScoreText(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const auto bar = text.find('|', from);
        if (bar == std::string::npos) {
            fields.push_back(text.substr(from));
            return fields;
        }
        fields.push_back(text.substr(from, bar - from));
        from = bar + 1;
    }
}

std::int32_t scoreFieldToInt(const std::string& field)
{
    return storeToInt(StoreValue{field});
}

// The result is always 1 to 5. A value that is missing or counts as false gives 1, and a number
// equal to 1, 2, 3 or 4 gives itself. Anything else ends at 5, such as 2.5, 9 or a NaN, which
// equals nothing.
int restoredSelection(const std::optional<StoreValue>& stored)
{
    if (!storeTruthy(stored)) {
        return 1;
    }
    const double n = storeToNumber(*stored);
    for (int k = 1; k <= 4; ++k) {
        if (n == k) {
            return k;
        }
    }
    return 5;
}

std::string tilePath(int n, std::string_view part)
{
    return "part" + std::to_string(n) + "." + std::string(part);
}

void CourseTimeline::frame1Script()
{
    splashFlag = 1;
}

void CourseTimeline::mainMenuEntry()
{
    // The splash and the options menu.
    timerSplash = std::make_unique<Timer>(platform_.scheduler, 2000);
    // Moving the flag on to 2 keeps a second entry from starting the splash again, since only
    // frame 1's script sets it back to 1.
    if (splashFlag == 1) {
        timerSplash->tick.add("splashOnTimer", [this](TimerEvent& e) { splashOnTimer(e); });
        timerSplash->start();
        splashFlag = 2;
    } else {
        setVisible("splashScreen1", false);
    }
    setVisible("options_mc", false);
    onClick("options_mc.aboutButton", "showAbout", [this] { showAbout(); });
    platform_.keys.keyUp.add("fl_OptionsMenuHandler",
                             [this](KeyEvent& e) { fl_OptionsMenuHandler(e); });

    // The menu itself, rebuilt from what is stored.
    onClick("glossaryButton", "glossaryButtonClick", [this] { glossaryButtonClick(); });
    onRoll("glossaryButton", "glossaryButtonOver", "glossaryButtonOut");
    partSelected = 0;
    mySharedObject = &platform_.sharedObjects.getLocal(kStoreName);
    for (const char* key : {"firstName", "lastName"}) {
        if (auto v = mySharedObject->get(key); v && std::holds_alternative<std::string>(*v)) {
            debugLog(std::string(key) + ": " + std::get<std::string>(*v));
        }
    }
    E1Right = E1Wrong = E1Skip = 0;
    wrongFlag = hearingFlag = hearingSkipFlag = 0;

    // A phrase delay or repeat lock still pending from a lesson must not fire here.
    if (timerSound) {
        timerSound->stop();
    }
    if (timerRepeatBtn) {
        timerRepeatBtn->stop();
    }
    timerSound = std::make_unique<Timer>(platform_.scheduler, 800);
    timerRepeatBtn = std::make_unique<Timer>(platform_.scheduler, 1600);
    // The handler is added on each entry because the timer has just been replaced by a new one,
    // which starts with none.
    timerRepeatBtn->tick.add("reactivateRepeat", [this](TimerEvent& e) { reactivateRepeat(e); });

    resetLessonCounters();

    // Every tile first gets its look without a score; the score loop below changes only the tiles
    // whose lesson has a stored text.
    for (int n = 1; n <= kLessonCount; ++n) {
        setVisible(tilePath(n, "starLvl0"), true);
        for (int star = 1; star <= 5; ++star) {
            setVisible(tilePath(n, "starLvl" + std::to_string(star)), false);
        }
    }
    for (int n = 1; n <= kLessonCount; ++n) {
        auto& text = lStatStr[static_cast<std::size_t>(n - 1)];
        text = readScoreFile(lessonId(n));
    }
    for (int n = 1; n <= kLessonCount; ++n) {
        const auto& text = lStatStr[static_cast<std::size_t>(n - 1)];
        if (text.empty()) {
            continue;
        }
        auto& fields = lStatArray[static_cast<std::size_t>(n - 1)];
        fields = splitScoreText(text);
        // A score with fewer than three fields keeps the authored "0" where one is missing.
        const char* statNames[] = {"rightResumeStat", "wrongResumeStat", "skipResumeStat"};
        for (std::size_t f = 0; f < 3 && f < fields.size(); ++f) {
            setText(tilePath(n, statNames[f]), fields[f]);
        }
        // Only the first field, the right answers, decides the stars: a stored "18|4|2" puts 18, 4
        // and 2 on the tile but rates 18 alone. The two members keep the values of the last lesson
        // that had a score.
        tempIntValueH = scoreFieldToInt(fields[0]);
        const Rating rating = rateEffectiveness(tempIntValueH);
        affectPercH = rating.percentage;
        setVisible(tilePath(n, "starLvl" + std::to_string(rating.starLevel)), true);
        setVisible(tilePath(n, "starLvl0"), false);
    }

    onClick("exitTopButton", "exitTopButtonClick", [this] { exitTopButtonClick(); });
    onClick("moreLessonsButton", "moreLessonsButtonClick", [this] { moreLessonsButtonClick(); });
    onClick("resetButton", "resetButtonClick", [this] { resetButtonClick(); });
    timeline_.stop();

    for (int n = 1; n <= kLessonCount; ++n) {
        setVisible(tilePath(n, "selectedPartArea"), false);
        // For lesson 2 the path becomes part2.part2Button and the click handler part2ButtonClick.
        // The handler captures n by value, as the loop is over long before a tap comes.
        const std::string button = "part" + std::to_string(n) + "Button";
        onClick(tilePath(n, button), button + "Click", [this, n] { partButtonClick(n); });
        onRoll(tilePath(n, button), button + "Over", button + "Out");
    }

    // The tile is marked directly here and not through partButtonClick, so entering the menu does
    // not write the selection back to the store.
    const int selected = restoredSelection(mySharedObject->get("lessonSelected"));
    setVisible(tilePath(selected, "selectedPartArea"), true);
    partSelected = selected;

    onClick("startButton", "startButtonOutClick", [this] { startButtonOutClick(); });
    onRoll("startButton", "startButtonOutOver", "startButtonOut");
}

void CourseTimeline::splashOnTimer(TimerEvent& e)
{
    // The timer is stopped at its first tick, so the fade is started once.
    if (e.timer != nullptr) {
        e.timer->stop();
    }
    // The learner may have left the menu during the wait, and the splash belongs to the menu's
    // frame, so the tick is then dropped.
    if (timeline_.currentFrame() != kMainMenuFrame) {
        return;
    }
    auto* splash = at("splashScreen1");
    if (splash == nullptr) {
        return;
    }
    // The tween is handed a weak reference, so it does not keep the splash alive by itself. When
    // the fade from 1 to 0 ends, the splash is hidden as well, not just left transparent.
    splashTween =
        std::make_unique<AlphaTween>(platform_.scheduler, splash->weak_from_this(), 1.0, 0.0, 1.0);
    splashTween->motionFinish.add("splashFadeFinished", [this](TweenEvent&) {
        splashTween->motionFinish.remove("splashFadeFinished");
        setVisible("splashScreen1", false);
    });
}

void CourseTimeline::showAbout()
{
    setVisible("options_mc", false);
    timeline_.gotoAndStop("about");
}

void CourseTimeline::exitTopButtonClick()
{
    platform_.app.exit();
}

void CourseTimeline::startButtonOutClick()
{
    // A selection outside the lessons, such as the 0 set early in the entry, makes Start do
    // nothing.
    if (partSelected >= 1 && partSelected <= kLessonCount) {
        timeline_.gotoAndStop(lessonLabel(partSelected));
    }
}

// One pass marks the tapped tile and unmarks the others, so a single tile shows as selected. The
// choice is stored at the tap and not at Start, so the next entry finds it through
// restoredSelection even if the lesson was never begun.
void CourseTimeline::partButtonClick(int n)
{
    for (int other = 1; other <= kLessonCount; ++other) {
        setVisible(tilePath(other, "selectedPartArea"), other == n);
    }
    partSelected = n;
    storeAndFlush("lessonSelected", n);
}

void CourseTimeline::glossaryButtonClick()
{
    timeline_.gotoAndStop("glossary");
}

void CourseTimeline::resetButtonClick()
{
    timeline_.gotoAndStop("reset");
}

void CourseTimeline::moreLessonsButtonClick()
{
    platform_.links.open(storeLink(content_.storePublisher));
}

} // namespace su
