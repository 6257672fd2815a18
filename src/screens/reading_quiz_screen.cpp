/*
 * Asks for the statement that fits the picture showing, on four screens that share one set of
 * objects. Entering step 1 shuffles the pictures into order_ and wires the statement buttons;
 * later steps only take their picture from that order, so step 1 must come first. A tap is checked
 * against the answer key: a wrong one is marked and leaves the question open, a right one starts a
 * wait whose end jumps to the next screen. The preview fills in a screen's objects without
 * changing the quiz's own state.
 */
#include "screens/reading_quiz_screen.h"

#include <string>

#include "content/catalogue.h"
#include "course/controls.h"
#include "course/lesson_steps.h"
#include "lesson/reading_quiz.h"
#include "runtime/log.h"

namespace su {

namespace {

// Also the number of pictures, as the loops below run the readImage objects from 1 to this.
constexpr int kStatements = 4;

// What a right statement shows under the picture.
std::string readingMeaning(const PhraseEntry& phrase)
{
    // The preview and the right answer both build their text here, so what is prepared ahead
    // matches what is shown.
    return phrase.text + " \u2014 " + phrase.meaning();
}

} // namespace

void ReadingQuizScreen::preview(DisplayObject& screen, const ScreenPlace& at) const
{
    std::vector<std::int32_t> order;
    if (at.step == 1 && context_.timeline().currentFrame() != at.frame) {
        const auto ahead = context_.platform().random.lookAhead();
        if (ahead == nullptr) {
            return;
        }
        const auto drawn = shuffleReadingPictures([&ahead] { return ahead->nextUnit(); });
        order.assign(drawn.begin(), drawn.end());
    } else if (lessonNumber_ == at.lesson) {
        // order_ belongs to the lesson entered last; for another lesson the order stays empty and
        // the check below leaves the screen as it was.
        order = order_;
    }
    if (at.step < 1 || static_cast<std::size_t>(at.step) > order.size()) {
        return;
    }
    const std::int32_t picture = order[static_cast<std::size_t>(at.step) - 1];
    for (int k = 1; k <= kStatements; ++k) {
        if (DisplayObject* image = screen.find("readImage" + std::to_string(k))) {
            image->visible = k == picture;
        }
    }
    if (DisplayObject* meaning = screen.find("meaningText")) {
        meaning->text = readingMeaning(context_.content().catalogue.phrase(at.lesson, picture));
    }
}

void ReadingQuizScreen::enter(const ScreenPlace& at)
{
    const int lessonNumber = at.lesson;
    const int i = at.step;
    auto& lesson = context_.run().lesson;
    lessonNumber_ = lessonNumber;
    showLessonStep(context_, LessonStage::Reading, i);
    if (i == 1) {
        overlays_.readingStageOverlay();
        // Skip keeps the handler that the picture quiz gave it; here it moves one screen on.
        lesson.skipOffset = kScreenStep;
        lesson.missedQuestion = 0;
        shufflePictures();
        showReadingPicture(1);
        // The four statement buttons share one routine; each keeps its own handler names.
        static const ControlFamily kStatementButtons{
            kStatements,
            [](int k) { return "readButton" + std::to_string(k); },
            [](int k) { return "readButton" + std::to_string(k) + "Click"; },
            [](int k) { return "readButton" + std::to_string(k) + "Over"; },
            [](int k) { return "readButton" + std::to_string(k) + "Out"; },
        };
        wireFamily(context_, kStatementButtons, [this](int k) { answerWithStatement(k); });
        return;
    }
    lesson.missedQuestion = 0;
    showReadingPicture(i);
}

void ReadingQuizScreen::shufflePictures()
{
    // Draws from the run's own source and so moves it on, where the preview only looks ahead.
    const auto order =
        shuffleReadingPictures([this] { return context_.platform().random.nextUnit(); });
    order_.assign(order.begin(), order.end());
    std::string trace = "reading order:";
    for (int p : order_) {
        trace += " " + std::to_string(p);
    }
    debugLog(trace);
}

void ReadingQuizScreen::showReadingPicture(int position)
{
    for (int k = 1; k <= kStatements; ++k) {
        const auto n = std::to_string(k);
        context_.setVisible("readImage" + n, false);
        context_.setVisible("okIconReadMC" + n, false);
        context_.setVisible("wrongIconReadMC" + n, false);
        context_.setVisible("okTintReadMC" + n, false);
        context_.setVisible("wrongTintReadMC" + n, false);
    }
    // One meaning serves all four screens; each starts with it hidden.
    context_.setVisible("meaningText", false);
    // With no picture at this position everything stays hidden and picture_ keeps its former
    // value.
    if (position < 1 || static_cast<std::size_t>(position) > order_.size()) {
        return;
    }
    // Positions count from 1: with the order 3, 1, 4, 2, position 2 shows picture 1.
    picture_ = order_[static_cast<std::size_t>(position) - 1];
    context_.run().missed.current = picture_;
    context_.setVisible("readImage" + std::to_string(picture_), true);
}

void ReadingQuizScreen::answerWithStatement(int k)
{
    auto& feedback = context_.run().feedback;
    const auto n = std::to_string(k);
    // The key holds, at place k - 1, the picture that statement k fits. Only the pictures are
    // shuffled, so the comparison is with the picture's number, not its position.
    if (picture_ != kReadingAnswerKey.at(static_cast<std::size_t>(k) - 1)) {
        // The row turns red under its cross, as a wrong picture's card does.
        context_.setVisible("wrongTintReadMC" + n, true);
        context_.setVisible("wrongIconReadMC" + n, true);
        feedback.wrongChannel = context_.platform().audio.play(feedback.wrong);
        lesson_.countWrong();
        return;
    }
    // A second tap in the same visit would count the answer again and set a second jump; a new
    // visit has another number, so nothing needs resetting.
    if (answeredVisit_ == context_.screenVisit()) {
        return; // already answered; the wait to the next screen is running
    }
    answeredVisit_ = context_.screenVisit();
    context_.setVisible("okTintReadMC" + n, true);
    context_.setVisible("okIconReadMC" + n, true);
    // The statement and its meaning stay in view while the wait runs.
    const auto& phrase = context_.content().catalogue.phrase(lessonNumber_, picture_);
    context_.setText("meaningText", readingMeaning(phrase));
    wireMeaningNote(context_, phrase);
    context_.setVisible("meaningText", true);
    feedback.rightChannel = context_.platform().audio.play(feedback.right);
    lesson_.countRight();
    context_.timeline().delayedCall(kReadingWaitMs, "readWaitEnded",
                                    [this] { context_.timeline().jumpBy(kScreenStep); });
}

} // namespace su
