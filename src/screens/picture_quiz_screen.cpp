/*
 * Runs the four questions of the picture quiz, which are gone through twice, the second time as
 * the listening pass. Each entry draws a random layout, places the answers, starts the phrase and
 * wires the buttons. Button 1 is always the right answer, and only its place on the screen
 * changes. The run's listeningPass tells which pass is on, while listeningPassNext is chosen on
 * question 4 and taken over on question 1; the stored hearingFlag follows that choice.
 */
#include "screens/picture_quiz_screen.h"

#include <cmath>

#include "content/catalogue.h"
#include "course/controls.h"
#include "course/lesson_steps.h"
#include "lesson/picture_quiz.h"
#include "runtime/log.h"

namespace su {

namespace {

constexpr int kAnswerButtons = 4;

std::string answerButton(int b)
{
    return "answer" + std::to_string(b) + "Button";
}

// The tint of an answer's card, named as its tick or cross is: green on the right one.
std::string answerTintName(int b)
{
    return b == 1 ? std::string("okTintMC") : "wrong" + std::to_string(b) + "TintMC";
}

// The pass's own header over its questions.
const char* stageHeader(bool listeningPass)
{
    return listeningPass ? "Listen and choose" : "Choose the picture";
}

} // namespace

// Both ends are included. With min 1, max 4 and a draw of 0.6, 0.6 * 4 is 2.4, its floor is 2, and
// adding min gives 3. The draw has to stay below 1, or the result would be max + 1. Starting the
// sum with 1.0 keeps it in floating point, so max - min cannot overflow.
std::int32_t PictureQuizScreen::randomNumber(std::int32_t min, std::int32_t max)
{
    const double u = context_.platform().random.nextUnit();
    return static_cast<std::int32_t>(std::floor(u * (1.0 + max - min))) + min;
}

bool PictureQuizScreen::listeningPassAt(const ScreenPlace& at) const
{
    // The first question starts the listening pass when the last pass chose it.
    const auto& lesson = context_.run().lesson;
    return lesson.listeningPass == 1 || (at.step == 1 && lesson.listeningPassNext == 1);
}

void PictureQuizScreen::preview(DisplayObject& screen, const ScreenPlace& at) const
{
    // A preview can come before enterQuiz has switched the pass, so the pass is worked out from
    // both flags instead of being read from listeningPass alone.
    const bool listening = listeningPassAt(at);
    if (DisplayObject* header = screen.find("stageHeader")) {
        header->text = stageHeader(listening);
    }
    if (DisplayObject* label = screen.find("lessonLabel")) {
        label->visible = !listening;
    }
}

int PictureQuizScreen::leadsTo(const ScreenPlace& at) const
{
    // The first pass's last question chose the listening pass on its entry.
    const auto& lesson = context_.run().lesson;
    // The count of answer buttons serves here as the number of the last question, as both are 4.
    // On question 4 of the listening pass listeningPassNext is back at 0, and the result is 0.
    if (at.step == kAnswerButtons && lesson.listeningPass != 1 && lesson.listeningPassNext == 1) {
        return questionFrame(at.lesson, 1);
    }
    return 0;
}

void PictureQuizScreen::enter(const ScreenPlace& at)
{
    const int lesson = at.lesson;
    const int q = at.step;
    auto& run = context_.run();
    // This has to run before the label, step and header below, because it may switch listeningPass
    // on, and they all depend on that value.
    if (q == 1) {
        enterQuiz();
    }
    // The choice is made on entry, so that Skip already has its new offset when the learner can
    // first tap it.
    if (q == 4) {
        chooseFollowingPass();
    }
    layout_ = randomNumber(1, 4);
    debugLog("answer layout: " + std::to_string(static_cast<int>(layout_)));
    run.lesson.missedQuestion = 0;
    run.missed.current = q;
    context_.setVisible("lessonLabel", run.lesson.listeningPass != 1);
    showLessonStep(
        context_,
        run.lesson.listeningPass == 1 ? LessonStage::ListeningPass : LessonStage::Questions, q);
    context_.setText("stageHeader", stageHeader(run.lesson.listeningPass == 1));
    placeAnswers();

    const auto& phrase = context_.content().catalogue.phrase(lesson, q);
    phrase_.startDelayedPlay(phrase.sound);
    phrase_.armRepeat();
    wireMeaningNote(context_, phrase);
    // The sounds are set and loaded on question 1 and stay in the run; answers on questions 2 to 4
    // play them from there.
    if (q == 1) {
        run.feedback.right = kRightSound;
        run.feedback.wrong = kWrongSound;
        context_.platform().audio.load(run.feedback.right);
        context_.platform().audio.load(run.feedback.wrong);
    }
    // Ticks, crosses and tints all start hidden; answerTapped brings them out one answer at a
    // time.
    for (int b : {1, 4, 3, 2}) {
        context_.setVisible(answerIconName(b), false);
        context_.setVisible(answerTintName(b), false);
    }
    wireAnswers(q);
}

// Question 1 begins a pass: its overlay, the progress bar of the pass, Skip.
void PictureQuizScreen::enterQuiz()
{
    auto& lesson = context_.run().lesson;
    overlays_.questionStageOverlay();
    context_.setVisible("progressBar2", false);
    context_.setVisible("progressBar3", false);
    // The stored flag picks the bar: question 4 of the first pass has already written 1 to it by
    // the time the listening pass opens.
    context_.setVisible(lesson_.storedListeningPass() ? "progressBar3" : "progressBar2", true);
    static constexpr Control<PictureQuizScreen> kInfo[] = {
        {"infoButton2", "infoButton2Click", &PictureQuizScreen::reopenQuizInstructions},
    };
    wireControls(context_, *this, kInfo);
    // Skip moves one screen on for questions 1 to 3; chooseFollowingPass replaces this offset on
    // question 4.
    lesson.skipOffset = kScreenStep;
    if (lesson.listeningPassNext == 1) {
        lesson.listeningPass = 1;
    }
    static constexpr Control<PictureQuizScreen> kSkip[] = {
        {"skipButton", "skipButtonOutClick", &PictureQuizScreen::skipQuestion, "skipButtonOutOver",
         "skipButtonOut"},
    };
    wireControls(context_, *this, kSkip);
}

// Question 4 decides where Skip leads: into the listening pass after the first pass, on
// to the reading quiz after the second. The stored flag already holds the pass that
// follows this question.
void PictureQuizScreen::chooseFollowingPass()
{
    auto& lesson = context_.run().lesson;
    // In the first pass the flag goes from 0 to 1 and Skip leads to the listening pass; in the
    // second it goes from 1 back to 0 and Skip leads to the reading quiz.
    if (lesson.listeningPassNext == 0) {
        lesson.listeningPassNext = 1;
        lesson_.storeAndFlush("hearingFlag", 1);
        lesson.skipOffset = kListeningPassOffset;
    } else {
        lesson.listeningPassNext = 0;
        lesson_.storeAndFlush("hearingFlag", 0);
        lesson.skipOffset = kToReadingOffset;
    }
}

void PictureQuizScreen::placeAnswers()
{
    const auto& content = context_.content();
    // Layouts are numbered from 1 but stored from 0, so layout 3 is entry 2. Within a layout,
    // entry b - 1 is the index of the cell where button b goes. Both lookups use at(), which
    // throws on an index out of range.
    const auto& layout = kAnswerLayouts.at(static_cast<std::size_t>(layout_) - 1);
    for (int b = 1; b <= kAnswerButtons; ++b) {
        const auto& cell = content.answerCells.at(static_cast<std::size_t>(layout[b - 1]));
        if (auto* button = context_.control(answerButton(b), "place")) {
            button->x = cell.x;
            button->y = cell.y;
        }
        // The icon is shifted from the cell's corner by a fixed offset, while the tint takes the
        // button's own position.
        if (auto* icon = context_.control(answerIconName(b), "place")) {
            icon->x = cell.x + content.answerIconOffset.x;
            icon->y = cell.y + content.answerIconOffset.y;
        }
        if (auto* tint = context_.control(answerTintName(b), "place")) {
            tint->x = cell.x;
            tint->y = cell.y;
        }
    }
}

// The sixteen answer handlers share one routine; each keeps its own name
// (answer1ButtonOutClick on question 1, answer1Button1OutClick on question 2 …).
void PictureQuizScreen::wireAnswers(int q)
{
    // The question number is captured by value, since the click handler runs long after this call
    // has returned.
    const ControlFamily answers{
        kAnswerButtons,
        answerButton,
        [q](int b) { return answerHandlerName(q, b, "OutClick"); },
        [q](int b) { return answerHandlerName(q, b, "OutOver"); },
        [q](int b) { return answerHandlerName(q, b, "Out"); },
    };
    wireFamily(context_, answers, [this, q](int b) { answerTapped(q, b); });
}

void PictureQuizScreen::answerTapped(int q, int button)
{
    auto& run = context_.run();
    // A wrong tap marks its card and is counted, but the question stays open and nothing moves on
    // until the right answer or Skip.
    if (button != 1) {
        context_.setVisible(answerIconName(button), true);
        context_.setVisible(answerTintName(button), true);
        run.feedback.wrongChannel = context_.platform().audio.play(run.feedback.wrong);
        lesson_.countWrong();
        return;
    }
    // Without this check a second tap on the right answer would count again and start a second
    // wait, whose jump would come on top of the first. The visit is remembered, not the question's
    // number, because the same question returns in the listening pass.
    if (answeredVisit_ == context_.screenVisit()) {
        return; // the question is already answered; its wait is running
    }
    answeredVisit_ = context_.screenVisit();
    context_.setVisible("okIconMC", true);
    context_.setVisible(answerTintName(1), true);
    // The phrase and its meaning stay in view while the wait runs.
    context_.setVisible("meaningText", true);
    run.feedback.rightChannel = context_.platform().audio.play(run.feedback.right);
    lesson_.countRight();
    context_.timeline().delayedCall(kAnswerWaitMs, "answerWaitEnded",
                                    [this, q] { answerWaitEnded(q); });
}

void PictureQuizScreen::answerWaitEnded(int q)
{
    auto& lesson = context_.run().lesson;
    auto& timeline = context_.timeline();
    // Questions 1 to 3 go to the next screen. After question 4 the current pass decides: the
    // listening pass ends and leads to the reading quiz, the first pass leads to the listening
    // pass. The value stored here is the one that question 4 wrote on its entry.
    if (q < 4) {
        timeline.jumpBy(kScreenStep);
    } else if (lesson.listeningPass == 1) {
        lesson.listeningPass = 0;
        lesson_.storeAndFlush("hearingFlag", 0);
        timeline.jumpBy(kToReadingOffset);
    } else {
        lesson.listeningPass = 1;
        lesson_.storeAndFlush("hearingFlag", 1);
        timeline.jumpBy(kListeningPassOffset);
    }
}

void PictureQuizScreen::skipQuestion()
{
    lesson_.countSkip();
    // The offset is read at the tap, so this one handler, wired on question 1, serves all four
    // questions.
    context_.timeline().jumpBy(context_.run().lesson.skipOffset);
}

void PictureQuizScreen::reopenQuizInstructions()
{
    overlays_.reopenQuizInstructions();
}

} // namespace su
