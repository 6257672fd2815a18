#pragma once

// CourseTimeline: the app's one object of logic. It owns the screen timeline of frames 1
// to 405, every placed control, every handler (as its member routines) and the run's
// state (as plain fields). Each screen's entry and handlers live in a source file of
// their own: the main menu in shell/main_menu.cpp, the picture quiz in
// lesson/picture_quiz.cpp, and so on.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/course_content.h"
#include "platform/platform.h"
#include "runtime/scheduler.h"
#include "runtime/timeline.h"
#include "storage/progress_files.h"

namespace su {

inline constexpr int kTotalFrames = 405;
inline constexpr int kMainMenuFrame = 2;
inline constexpr int kResetFrame = 401;
inline constexpr int kCreditsFrame = 402;
inline constexpr int kPromoFrame = 403;
inline constexpr int kGalleryFrame = 404;
inline constexpr int kOnePageGlossaryFrame = 405;
inline constexpr const char* kStoreName = "zeqLearnApp";

class CourseTimeline {
public:
    CourseTimeline(Platform& platform, const CourseContent& content);
    ~CourseTimeline();
    CourseTimeline(const CourseTimeline&) = delete;
    CourseTimeline& operator=(const CourseTimeline&) = delete;

    // Registers the fonts and enters frame 1; the timeline plays on to frame 2 at the next
    // display frame.
    void start();

    [[nodiscard]] DisplayTimeline& timeline() { return timeline_; }
    [[nodiscard]] const DisplayTimeline& timeline() const { return timeline_; }
    [[nodiscard]] DisplayObject& root() { return timeline_.root(); }
    [[nodiscard]] const CourseContent& content() const { return content_; }
    [[nodiscard]] Platform& platform() { return platform_; }

    // ---- The run's state -----------------------------------------------------------
    double splashFlag = 0;
    std::unique_ptr<Timer> timerSplash;
    std::unique_ptr<AlphaTween> splashTween;
    std::int32_t partSelected = 0;
    SharedObject* mySharedObject = nullptr;
    std::array<std::string, 5> lStatStr;                // l1StatStr … l5StatStr
    std::array<std::vector<std::string>, 5> lStatArray; // l1StatArray … l5StatArray
    std::int32_t tempIntValueH = 0;
    std::int32_t affectPercH = 0;
    std::int32_t E1Right = 0;
    std::int32_t E1Wrong = 0;
    std::int32_t E1Skip = 0;
    std::int32_t wrongFlag = 0;
    std::int32_t hearingFlag = 0;
    std::int32_t hearingSkipFlag = 0;
    std::unique_ptr<Timer> timerSound;
    std::unique_ptr<Timer> timerRepeatBtn;
    std::string s; // the current phrase sound
    int fl_SC = 0;
    std::string sRight;
    int fl_SC_right = 0;
    std::string sWrong;
    int fl_SC_wrong = 0;
    std::int32_t skipJump = 0;
    double rand = 0;
    std::vector<std::int32_t> imgArray;
    std::vector<std::int32_t> shuffledImgArray;
    std::int32_t imgLoaded = 0;
    std::int32_t tempIntValue = 0;
    std::int32_t correctScore = 0;
    std::int32_t wrongScore = 0;
    std::int32_t skipScore = 0;
    std::int32_t affectPerc = 0;
    std::string messagePerc;
    std::array<std::string, 4> HideMsg; // HideMsg1 … HideMsg4
    double currentGalleryItem = 0;
    double totalGalleryItems = 0;
    double slideCounter = 0;

    // ---- Navigation and keys (shell/navigation.cpp) --------------------------------
    void homeButtonClick();
    void fl_OptionsMenuHandler(KeyEvent& e);
    // The Back handlers: handleOnKeyDown, handleOnKeyDownReset, handleOnKeyDownCredit,
    // handleOnKeyDownPromo and handleOnKeyDownGlossary all behave alike.
    void backKeyHandler(const std::string& name, KeyEvent& e);
    void addBackHandler(const std::string& name);
    void removeOptionsMenuHandler();
    // The first steps of every screen outside the lessons: the Menu key no longer opens
    // the options menu, Home leads back to the menu, and so does Back where the screen
    // has a Back handler (an empty name: none).
    void wireSecondaryScreen(const std::string& backHandler);

    // ---- Start-up, splash, options menu and main menu (shell/main_menu.cpp) --------
    void frame1Script();
    void mainMenuEntry();
    void splashOnTimer(TimerEvent& e);
    void showAbout();
    void exitTopButtonClick();
    void startButtonOutClick();
    void partButtonClick(int n);
    void glossaryButtonClick();
    void resetButtonClick();
    void moreLessonsButtonClick();

    // ---- Lesson counters (lesson/lesson_counters.cpp) --------------------------------
    void countStep(const std::string& key, std::int32_t& field);
    void countRight();
    void countWrong();
    void countSkip();
    void resetLessonCounters();
    [[nodiscard]] std::int32_t storedInt(const std::string& key) const;
    void storeAndFlush(const std::string& key, std::int32_t value);
    // Whether the stored hearingFlag is 1: the picture quiz is in, or about to enter, its
    // listening pass.
    [[nodiscard]] bool storedListeningPass() const;

    // ---- Listen and read (lesson/listen_and_read.cpp) --------------------------------
    void listenScreenEntry(int lesson, int k);
    void startDelayedPlay(const std::string& sound);
    void armRepeat();
    void playOnTimer(TimerEvent& e);
    void fl_ClickToPlayStopSound();
    void reactivateRepeat(TimerEvent& e);
    void nextButtonOutClick();
    void nextToButtonOutClick();

    // ---- Picture quiz (lesson/picture_quiz.cpp) ----------------------------------------
    void questionEntry(int lesson, int q);
    void answerTapped(int q, int button);
    void skipButtonOutClick();
    [[nodiscard]] std::int32_t randomNumber(std::int32_t min = 0, std::int32_t max = 1);

    // ---- Reading quiz (lesson/reading_quiz.cpp) ----------------------------------------
    void readingEntry(int lesson, int i);
    void showReadingPicture(int position);
    void readButtonClick(int k);

    // ---- Results (lesson/results.cpp) -------------------------------------------------
    void resultsEntry(int lesson);
    void repeatLessonButtonOutClick();
    void nextLessonButtonClick();

    // ---- Instruction overlays (screens/instruction_overlay.cpp) -----------------------
    void overlayCreated(DisplayObject& overlay, int index);
    void msgBackLayerClick(DisplayObject& overlay, int index);
    void listenStageOverlay();
    void questionStageOverlay();
    void readingStageOverlay();
    void infoButtonClick();
    void infoButton2Click();
    void infoButton3Click();

    // ---- Secondary screens (screens/*.cpp) -------------------------------------------
    void resetEntry();
    void yesResetButtonClick();
    void noResetButtonClick();
    void creditsEntry();
    void creditPhotoClick(int n);
    void promoEntry();
    void androidMarketButtonClick();
    void galleryEntry();
    void fl_SwipeToGoToNextPreviousFrame(SwipeEvent& e);
    void slideLeft();
    void slideRight();
    void startSlide(int direction, const std::string& name);
    void moveGallery(int direction, const std::string& name);
    void onePageGlossaryEntry();
    void hintButtonClick();

    // ---- Score and setting files (storage/progress_files.h) -------------------------
    void saveScoreFile(const std::string& lesson, std::int32_t correct, std::int32_t wrong,
                       std::int32_t skipped);
    std::string readScoreFile(const std::string& lesson);
    void saveSetting(const std::string& settingName, const std::string& settingValue);
    std::string readSetting(const std::string& settingName);
    void resetApp();

    // ---- Wiring helpers --------------------------------------------------------------
    // The instance at a path on stage, or null when the screen has none.
    [[nodiscard]] DisplayObject* at(std::string_view path) const;
    void onClick(std::string_view path, const std::string& name, std::function<void()> fn);
    void offClick(std::string_view path, const std::string& name);
    // Roll-over and roll-out handlers that do nothing, under the app's names.
    void onRoll(std::string_view path, const std::string& overName, const std::string& outName);
    void setVisible(std::string_view path, bool visible);
    void setText(std::string_view path, const std::string& text);

    // A new visit of a screen begins with every change of frame; taps that are ignored
    // "until the screen changes" compare against it.
    [[nodiscard]] std::uint64_t screenVisit() const { return screenVisit_; }

private:
    void registerFrameScripts();
    void registerFonts();

    Platform& platform_;
    const CourseContent& content_;
    DisplayTimeline timeline_;
    ProgressFiles progress_;
    bool fontsPending_ = false;
    std::uint64_t screenVisit_ = 0;
    std::uint64_t rightTappedVisit_ = 0; // the visit on which the right answer was tapped
    std::deque<int> queuedSlides_;       // glossary slides waiting for the running one
};

} // namespace su
