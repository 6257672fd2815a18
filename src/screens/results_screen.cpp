#include "screens/results_screen.h"

#include "content/catalogue.h"
#include "course/controls.h"
#include "course/lesson_steps.h"
#include "lesson/rating.h"
#include "lesson/results.h"
#include "runtime/display.h"
#include "runtime/log.h"

#include <string>
#include <vector>

namespace su {

namespace {

constexpr int kResultStars = 5;
constexpr int kTrophyBand = 5; // the trophy from this band up
constexpr int kPlantBand = 3;  // a grown plant from this band up, a seedling below

// A button's look in another's style: the style's shape, colours and caption format with
// the button's own caption.
std::shared_ptr<const Look> restyled(const Look& own, const Look& style)
{
    auto look = std::make_shared<Look>(style);
    look->paragraphs = own.paragraphs;
    if (!style.paragraphs.empty()) {
        const Paragraph& format = style.paragraphs.front();
        for (auto& p : look->paragraphs) {
            p.bold = format.bold;
            p.size = format.size;
            p.color = format.color;
        }
    }
    return look;
}

// The texts of the counts, the percentage and its message, by the objects that show them.
struct CountText {
    const char* name;
    std::string text;
};
std::vector<CountText> countTexts(std::int32_t right, std::int32_t wrong, std::int32_t skipped)
{
    const Rating rating = rateEffectiveness(right);
    // The band of the percentage: 0 when nothing was counted, as the rule rates 0.
    return {{"correctCounterText", std::to_string(right)},
            {"effectivenessPercentage", std::to_string(right != 0 ? rating.percentage : 0)},
            {"wrongCounterText", std::to_string(wrong)},
            {"skipCounterText", std::to_string(skipped)},
            {"messageLesson", std::string(rating.message)}};
}

// The two buttons trade their styles, each keeping its own caption.
void tradeStyles(DisplayObject* repeat, DisplayObject* next)
{
    if (repeat == nullptr || next == nullptr || !repeat->look || !next->look) {
        return;
    }
    const auto repeatLook = repeat->look;
    repeat->look = restyled(*repeatLook, *next->look);
    next->look = restyled(*next->look, *repeatLook);
}

} // namespace

void ResultsScreen::preview(DisplayObject& screen, const ScreenPlace& at) const
{
    review_.preview(screen, at.lesson);
    const std::int32_t right = lesson_.storedInt("E1Right");
    for (const auto& [name, text] :
         countTexts(right, lesson_.storedInt("E1Wrong"), lesson_.storedInt("E1Skip"))) {
        if (DisplayObject* o = screen.find(name)) {
            o->text = text;
        }
    }
    if (rateEffectiveness(right).band < kPlantBand) {
        tradeStyles(screen.find("repeatLessonButton"), screen.find("nextLessonButton"));
    }
    // Skip on the lesson's last reading screen leads here at once, with one skip more:
    // that count is made too, hidden beside the other.
    DisplayObject* skipped = screen.find("skipCounterText");
    if (context_.timeline().currentFrame() == readingFrame(at.lesson, kPhrasesPerLesson) &&
        skipped != nullptr && skipped->parent() != nullptr) {
        auto more = std::make_shared<DisplayObject>(static_cast<const NodeState&>(*skipped));
        more->name.clear();
        more->visible = false;
        more->text = std::to_string(lesson_.storedInt("E1Skip") + 1);
        skipped->parent()->addChild(more);
    }
}

void ResultsScreen::enter(const ScreenPlace& at)
{
    const int lesson = at.lesson;
    showLessonSteps(context_, kLessonSteps);
    showCounts();
    shown_.correct = lesson_.storedInt("E1Right");
    shown_.wrong = lesson_.storedInt("E1Wrong");
    shown_.skipped = lesson_.storedInt("E1Skip");
    context_.saveScoreFile(lessonId(lesson), shown_.correct, shown_.wrong, shown_.skipped);
    debugLog("score saved for " + lessonId(lesson));
    context_.review().lessonFinished(lesson, context_.run().missed.missed);

    static constexpr Control<ResultsScreen> kControls[] = {
        {"repeatLessonButton", "repeatLessonButtonOutClick", &ResultsScreen::repeatLesson,
         "repeatLessonButtonOutOver", "repeatLessonButtonOut"},
        {"nextLessonButton", "nextLessonButtonClick", &ResultsScreen::goToNextLesson,
         "nextLessonButtonOver", "nextLessonButtonOut"},
    };
    wireControls(context_, *this, kControls);

    const Rating rating = rateEffectiveness(shown_.correct);
    showRating(rating.band, rating.starLevel);
    review_.entry(lesson);
    context_.setVisible("reviewButton", review_.hasMistakes());
    static constexpr Control<ResultsScreen> kReview[] = {
        {"reviewButton", "reviewButtonClick", &ResultsScreen::openReview},
    };
    wireControls(context_, *this, kReview);
}

// The stars are the main menu's for the score just saved; the trophy comes only with the
// two top bands, a young plant below them; and in the two lowest bands Repeat is drawn as
// the main choice, with Next lesson kept where it stands.
void ResultsScreen::showRating(int band, int starLevel)
{
    for (int star = 1; star <= kResultStars; ++star) {
        context_.setVisible("resultStars.star" + std::to_string(star), star <= starLevel);
    }
    context_.setVisible("resultTrophy", band >= kTrophyBand);
    context_.setVisible("resultPlant", band >= kPlantBand && band < kTrophyBand);
    context_.setVisible("resultSeedling", band < kPlantBand);
    if (band < kPlantBand) {
        offerRepeatFirst();
    }
}

void ResultsScreen::offerRepeatFirst()
{
    tradeStyles(context_.control("repeatLessonButton", "restyle"),
                context_.control("nextLessonButton", "restyle"));
}

void ResultsScreen::openReview()
{
    review_.open();
}

void ResultsScreen::showCounts()
{
    const std::int32_t lastRight = shown_.lastRight;
    shown_ = Shown{};
    shown_.lastRight = lastRight;
    const std::int32_t right = lesson_.storedInt("E1Right");
    if (right != 0) {
        shown_.lastRight = right;
        shown_.percentage = rateEffectiveness(right).percentage;
    }
    shown_.message = std::string(rateEffectiveness(right).message);
    for (const auto& [name, text] :
         countTexts(right, lesson_.storedInt("E1Wrong"), lesson_.storedInt("E1Skip"))) {
        context_.setText(name, text);
    }
}

void ResultsScreen::repeatLesson()
{
    lesson_.resetLessonCounters();
    const int selected = context_.run().selectedLesson;
    if (selected >= 1 && selected <= context_.content().catalogue.lessonCount()) {
        context_.timeline().gotoAndStop(lessonLabel(selected));
    }
}

void ResultsScreen::goToNextLesson()
{
    lesson_.resetLessonCounters();
    const auto step =
        nextLessonAfter(context_.run().selectedLesson, context_.content().catalogue.lessonCount());
    context_.run().selectedLesson = step.selected;
    lesson_.storeAndFlush("lessonSelected", step.selected);
    context_.timeline().gotoAndStop(step.promotion ? std::string("promoMsg")
                                                   : lessonLabel(step.selected));
}

} // namespace su
