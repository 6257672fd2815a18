#include "shell/course_timeline.h"

#include <string>

#include "content/catalogue.h"

namespace su {

CourseTimeline::CourseTimeline(Platform& platform, const CourseContent& content)
    : platform_(platform), content_(content), timeline_(platform.scheduler, kTotalFrames),
      context_(platform, content, timeline_), lesson_(context_), phrase_(context_),
      navigation_(context_, lesson_), screens_{
                                          InstructionOverlays(context_, lesson_, phrase_),
                                          MainMenuScreen(context_, lesson_, phrase_),
                                          ListenScreen(context_, navigation_, phrase_,
                                                       screens_.overlays),
                                          PictureQuizScreen(context_, lesson_, phrase_,
                                                            screens_.overlays),
                                          ReadingQuizScreen(context_, lesson_, screens_.overlays),
                                          ResultsScreen(context_, lesson_, phrase_),
                                          ResetScreen(context_, navigation_),
                                          CreditsScreen(context_, navigation_),
                                          PromotionScreen(context_, navigation_),
                                          GlossaryScreen(context_, navigation_),
                                          OnePageGlossaryScreen(context_, navigation_),
                                          ReviewSessionScreen(context_, navigation_, phrase_),
                                      }
{
    for (int n = 1; n <= kLessonCount; ++n) {
        timeline_.addLabel(lessonLabel(n), baseFrame(n));
    }
    timeline_.addLabel("reset", kResetFrame);
    timeline_.addLabel("about", kCreditsFrame);
    timeline_.addLabel("promoMsg", kPromoFrame);
    timeline_.addLabel("glossary", kGalleryFrame);
    timeline_.addLabel("review", kReviewFrame);

    for (const auto& placement : content_.instances) {
        timeline_.addInstance(placement);
    }
    // The other lessons' screens are read from their template when first needed.
    if (content_.lessonInstances) {
        for (int n = 2; n <= kLessonCount; ++n) {
            timeline_.addInstancesLater(baseFrame(n), baseFrame(n) + content_.lessonFrameCount - 1,
                                        [this, n] { return content_.lessonInstances(n); });
        }
    }
    // The main menu shows the review card only while phrases are due, and the streak from
    // its second day; the rest of the time they are not on stage at all.
    timeline_.makeOnlyWhen("reviewCard",
                           [this] { return !context_.review().duePhrases().empty(); });
    timeline_.makeOnlyWhen("streakText",
                           [this] { return context_.review().streak() >= kShownStreak; });
    timeline_.setInstanceCreatedHook([this](DisplayObject& o) { screens_.overlays.created(o); });
    timeline_.onFrameChanged = [this](int left, int) {
        context_.beginScreenVisit();
        // The screen being left takes its leave step before the next one's entry.
        if (left == kMainMenuFrame) {
            screens_.mainMenu.leave();
        }
    };
    registerFrameScripts();
    registerFields();
}

int CourseTimeline::screenAhead(int n)
{
    const int current = timeline_.currentFrame();
    if (aheadFrom_ != current || ahead_.empty()) {
        aheadFrom_ = current;
        ahead_.clear();
        std::vector<bool> listed(static_cast<std::size_t>(kTotalFrames) + 1, false);
        auto add = [&](int frame) {
            if (frame != current && timeline_.hasScript(frame) && !listed[frame]) {
                listed[frame] = true;
                ahead_.push_back(frame);
            }
        };
        constexpr int kNextScreens = 2;
        for (int f = current + 1; f <= kTotalFrames && ahead_.size() < kNextScreens; ++f) {
            add(f);
        }
        for (const int f : {kMainMenuFrame, kGalleryFrame, kCreditsFrame}) {
            add(f);
        }
        for (int f = 1; f <= kTotalFrames; ++f) {
            add(f);
        }
    }
    return n >= 0 && n < static_cast<int>(ahead_.size()) ? ahead_[static_cast<std::size_t>(n)] : 0;
}

CourseTimeline::~CourseTimeline()
{
    // Handlers on the app-wide events capture the screens; they go with them.
    platform_.keys.keyDown.clear();
    platform_.keys.keyUp.clear();
    platform_.gestures.swipe.clear();
}

void CourseTimeline::registerFrameScripts()
{
    auto& s = screens_;
    timeline_.addFrameScript(1, [&s] { s.mainMenu.startEntry(); });
    timeline_.addFrameScript(kMainMenuFrame, [&s] { s.mainMenu.entry(); });
    for (int n = 1; n <= kLessonCount; ++n) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            timeline_.addFrameScript(listenFrame(n, k), [&s, n, k] { s.listen.entry(n, k); });
            timeline_.addFrameScript(questionFrame(n, k),
                                     [&s, n, k] { s.pictureQuiz.entry(n, k); });
            timeline_.addFrameScript(readingFrame(n, k), [&s, n, k] { s.readingQuiz.entry(n, k); });
        }
        timeline_.addFrameScript(resultsFrame(n), [&s, n] { s.results.entry(n); });
    }
    timeline_.addFrameScript(kResetFrame, [&s] { s.reset.entry(); });
    timeline_.addFrameScript(kCreditsFrame, [&s] { s.credits.entry(); });
    timeline_.addFrameScript(kPromoFrame, [&s] { s.promotion.entry(); });
    timeline_.addFrameScript(kGalleryFrame, [&s] { s.glossary.entry(); });
    timeline_.addFrameScript(kOnePageGlossaryFrame, [&s] { s.onePageGlossary.entry(); });
    timeline_.addFrameScript(kReviewFrame, [&s] { s.reviewSession.entry(); });
}

// The names and the order are those that `state` has always reported.
void CourseTimeline::registerFields()
{
    const auto& run = context_.run();
    const auto& menu = screens_.mainMenu;
    const auto& tiles = menu.tiles();
    fields_.add("splashFlag", [&menu] { return FieldValue(menu.splashFlag()); });
    fields_.watch("partSelected", run.selectedLesson);
    for (std::size_t i = 0; i < kLessonCount; ++i) {
        const auto n = std::to_string(i + 1);
        fields_.watch("l" + n + "StatStr", tiles.texts[i]);
        fields_.watch("l" + n + "StatArray", tiles.fields[i]);
    }
    fields_.watch("tempIntValueH", tiles.lastRight);
    fields_.watch("affectPercH", tiles.lastPercentage);
    fields_.watch("E1Right", run.lesson.right);
    fields_.watch("E1Wrong", run.lesson.wrong);
    fields_.watch("E1Skip", run.lesson.skipped);
    fields_.watch("wrongFlag", run.lesson.missedQuestion);
    fields_.watch("hearingFlag", run.lesson.listeningPass);
    fields_.watch("hearingSkipFlag", run.lesson.listeningPassNext);
    fields_.watch("s", run.phrase.sound);
    fields_.watch("fl_SC", run.phrase.channel);
    fields_.watch("sRight", run.feedback.right);
    fields_.watch("fl_SC_right", run.feedback.rightChannel);
    fields_.watch("sWrong", run.feedback.wrong);
    fields_.watch("fl_SC_wrong", run.feedback.wrongChannel);
    fields_.watch("skipJump", run.lesson.skipOffset);
    const auto& quiz = screens_.pictureQuiz;
    fields_.add("rand", [&quiz] { return FieldValue(quiz.layout()); });
    const auto& reading = screens_.readingQuiz;
    // The pictures still to shuffle: the shuffle always takes every one of them.
    fields_.add("imgArray", [] { return FieldValue(std::vector<std::int32_t>{}); });
    fields_.watch("shuffledImgArray", reading.order());
    fields_.add("imgLoaded", [&reading] { return FieldValue(reading.picture()); });
    const auto& results = screens_.results.shown();
    fields_.watch("tempIntValue", results.lastRight);
    fields_.watch("correctScore", results.correct);
    fields_.watch("wrongScore", results.wrong);
    fields_.watch("skipScore", results.skipped);
    fields_.watch("affectPerc", results.percentage);
    fields_.watch("messagePerc", results.message);
    const auto& hidden = screens_.overlays.hideSettings();
    for (std::size_t i = 0; i < hidden.size(); ++i) {
        fields_.watch("HideMsg" + std::to_string(i + 1), hidden[i]);
    }
    const auto& pages = screens_.glossary.pages();
    fields_.watch("currentGalleryItem", pages.current);
    fields_.watch("totalGalleryItems", pages.total);
    fields_.watch("slideCounter", pages.slideSteps);
}

void CourseTimeline::registerFonts()
{
    platform_.text.registerFont("Verdana", false, content_.fontRegular);
    platform_.text.registerFont("Verdana", true, content_.fontBold);
}

void CourseTimeline::start()
{
    if (platform_.text.ready()) {
        registerFonts();
    } else {
        fontsPending_ = true;
    }
    timeline_.start();
    if (fontsPending_) {
        // The text runtime gets its fonts once the first frame stands.
        fontsPending_ = false;
        registerFonts();
    }
}

} // namespace su
