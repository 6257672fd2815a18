#pragma once

// The main menu on frame 2, with the splash over its first showing and the options sheet
// that the Menu key opens: one tile for each lesson, with their stored scores and stars, the
// selected lesson, Start, the glossary, reset, the store and exit. Frame 1 only marks
// that the splash is still to come.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "course/course_context.h"
#include "course/lesson_progress.h"
#include "course/phrase_player.h"
#include "course/screen.h"

namespace su {

inline constexpr int kSplashMs = 2000;            // the splash stands this long
inline constexpr double kSplashFadeSeconds = 1.0; // then fades out over this
// Besides the Menu key's own code, the key with character code 95 toggles the sheet.
inline constexpr int kOptionsKeyCode = 95;
// A streak is shown on the menu from its second day: one day is no streak yet.
inline constexpr int kShownStreak = 2;

class MainMenuScreen : public Screen {
public:
    // What the tiles show of each lesson's stored score.
    struct TileScores {
        // One for each lesson, made with the screen and never resized: the field registry
        // watches each entry.
        std::vector<std::string> texts;               // l1StatStr, l2StatStr …
        std::vector<std::vector<std::string>> fields; // l1StatArray, l2StatArray …
        std::int32_t lastRight = 0;                   // tempIntValueH
        std::int32_t lastPercentage = 0;              // affectPercH
    };

    MainMenuScreen(CourseContext& context, LessonProgress& lesson, PhrasePlayer& phrase)
        : context_(context), lesson_(lesson), phrase_(phrase),
          lessons_(context.content().catalogue.lessonCount())
    {
        tiles_.texts.resize(static_cast<std::size_t>(lessons_));
        tiles_.fields.resize(static_cast<std::size_t>(lessons_));
    }

    void enter(const ScreenPlace& at) override;
    // The splash that has not begun to fade never will once the menu is left.
    void leave() override;
    // The tiles' stored scores and stars, the review card's count and the streak as the
    // files stand.
    void preview(DisplayObject& screen, const ScreenPlace& at) const override;
    // The selected lesson, the day's review while phrases are due, the glossary, the
    // credits and the reset.
    [[nodiscard]] std::vector<int> leadsTo(const ScreenPlace& at) const override;
    // Frame 1's doing: the splash is to show over the menu's first showing.
    void markSplashToCome() { splashFlag_ = 1; }

    [[nodiscard]] double splashFlag() const { return splashFlag_; }
    [[nodiscard]] const TileScores& tiles() const { return tiles_; }
    [[nodiscard]] const Timer* splashTimer() const { return timerSplash_.get(); }
    [[nodiscard]] bool splashFading() const { return splashTween_ != nullptr; }

private:
    void showSplashAndOptions();
    void openStore();
    void startNewRun();
    void showTileScores();
    void showReview();
    [[nodiscard]] std::string reviewDueText() const;
    [[nodiscard]] std::string streakText() const;
    void reviewCardButtonClick();
    void wireTiles();
    void toggleOptionsSheet(KeyEvent& e);
    void fadeOutSplash(TimerEvent& e);
    void showAbout();
    void leaveApp();
    void toggleOptionsMenu();
    void startSelectedLesson();
    void selectLesson(int n);
    void openGlossary();
    void openReset();
    void openPublishersApps();

    CourseContext& context_;
    LessonProgress& lesson_;
    PhrasePlayer& phrase_;
    int lessons_;           // the unit's, one tile each
    double splashFlag_ = 0; // 1: the splash is to show; 2: it has shown
    std::unique_ptr<Timer> timerSplash_;
    std::unique_ptr<AlphaTween> splashTween_;
    TileScores tiles_;
};

// Frame 1, before the main menu: it only marks that the splash is still to come.
class LaunchFrame : public Screen {
public:
    explicit LaunchFrame(MainMenuScreen& menu) : menu_(menu) {}
    void enter(const ScreenPlace& /*at*/) override { menu_.markSplashToCome(); }

private:
    MainMenuScreen& menu_;
};

} // namespace su
