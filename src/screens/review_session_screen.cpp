/*
 * Works through a queue of due phrases on one screen, with all its progress in shown_. Entry fills
 * the queue and asks the first question; a tap is judged in choiceTapped, and a right one starts a
 * wait that moves the index on to the next question, or to the summary once the index reaches the
 * queue's end. A wrong tap can lengthen the queue, so that end is checked afresh after each right
 * answer. The schedule hears of a phrase once in a session, at its first answer.
 */
#include "screens/review_session_screen.h"

#include <algorithm>
#include <string>

#include "content/catalogue.h"
#include "course/controls.h"
#include "lesson/picture_quiz.h"
#include "lesson/review_schedule.h"
#include "runtime/log.h"

namespace su {

namespace {

std::string numbered(const char* name, int n)
{
    return name + std::to_string(n);
}

const ReplayControls kReplay{
    "reviewSpeakerButton",
    "reviewSpeakerButtonClick",
    "reviewSlowButton",
    "reviewSlowButtonClick",
};

std::string phrases(int n)
{
    return std::to_string(n) + (n == 1 ? " phrase" : " phrases");
}

} // namespace

void ReviewSessionScreen::enter(const ScreenPlace& /*at*/)
{
    navigation_.wireSecondaryScreen("handleOnKeyDownReview");
    shown_ = Shown{};
    // If a wait from an earlier visit never ended, the flag would still be set and every choice
    // would ignore its taps.
    waiting_ = false;
    // The session's own list: phrases added to it later for another try do not lengthen the
    // schedule's.
    shown_.queue = context_.review().duePhrases();
    static const ControlFamily kChoices{
        kReviewChoices,
        [](int n) { return numbered("reviewChoice", n); },
        [](int n) { return numbered("reviewChoice", n) + "Click"; },
        {},
        {},
    };
    // Wired once for the whole visit, since choiceTapped reads the current question from shown_ at
    // the time of the tap.
    wireFamily(context_, kChoices, [this](int n) { choiceTapped(n); });
    static constexpr Control<ReviewSessionScreen> kDone[] = {
        {"reviewSummary.reviewDoneButton", "reviewDoneButtonClick",
         &ReviewSessionScreen::reviewDoneButtonClick},
    };
    wireControls(context_, *this, kDone);
    // askQuestion reads the queue with at(), which throws on an empty one.
    if (shown_.queue.empty()) {
        showSummary();
        return;
    }
    askQuestion();
}

const PhraseEntry& ReviewSessionScreen::asked() const
{
    const auto& p = shown_.queue.at(shown_.at);
    return context_.content().catalogue.phrase(p.lesson, p.phrase);
}

// The four pictures of the phrase's lesson, placed by the run's random source as the
// quiz's layouts are.
void ReviewSessionScreen::askQuestion()
{
    const auto& p = shown_.queue.at(shown_.at);
    const auto& content = context_.content();
    // Cleared for each showing, not each phrase, so a phrase missed again on its repeat is queued
    // once more.
    missedThisTime_ = false;
    context_.setText("reviewProgressText", "Phrase " + std::to_string(shown_.at + 1) + " of " +
                                               std::to_string(shown_.queue.size()));
    // Entry c - 1 is the phrase whose picture choice c bears: with 3, 1, 4, 2, phrase 4 is on
    // choice 3.
    shown_.choices = shuffledChoices([this] { return context_.platform().random.nextUnit(); });
    debugLog("review: lesson " + std::to_string(p.lesson) + " phrase " + std::to_string(p.phrase) +
             ", pictures " + std::to_string(shown_.choices[0]) + " " +
             std::to_string(shown_.choices[1]) + " " + std::to_string(shown_.choices[2]) + " " +
             std::to_string(shown_.choices[3]));
    for (int c = 1; c <= kReviewChoices; ++c) {
        const auto& picture =
            content.catalogue.phrase(p.lesson, shown_.choices[static_cast<std::size_t>(c - 1)])
                .picture;
        if (auto* choice = context_.control(numbered("reviewChoice", c), "picture")) {
            if (choice->look && choice->look->image != picture) {
                // Looks are held by shared pointer, so the change is made on a copy and no other
                // holder sees it; a choice that already has the picture needs no copy.
                auto look = std::make_shared<Look>(*choice->look);
                look->image = picture;
                choice->look = std::move(look);
            }
        }
        context_.setVisible(numbered("reviewCross", c), false);
        context_.setVisible(numbered("reviewWrongTint", c), false);
    }
    context_.setVisible("reviewTick", false);
    context_.setVisible("reviewRightTint", false);
    context_.setVisible("reviewMeaningText", false);
    phrase_.armReplay(kReplay, asked().sound);
    context_.timeline().delayedCall(kPhraseDelayMs, "reviewPhraseDelay", [this] { playPhrase(); });
}

// A fresh playback, apart from the speaker's lock, so that every question is heard
// however soon after the last one it comes.
void ReviewSessionScreen::playPhrase()
{
    context_.platform().audio.play(asked().sound);
}

void ReviewSessionScreen::choiceTapped(int choice)
{
    // During the wait a further tap would start a second wait, and the index would then move on
    // twice.
    if (shown_.finished || waiting_ || shown_.at >= shown_.queue.size()) {
        return;
    }
    const CoursePhrase p = shown_.queue.at(shown_.at);
    const bool right = shown_.choices.at(static_cast<std::size_t>(choice - 1)) == p.phrase;
    // Finds out whether the phrase has had an answer in this session. Tapped wrong and then right,
    // it is recorded as wrong, and the right tap changes neither the schedule nor rightFirstTime.
    const bool first =
        std::none_of(shown_.moved.begin(), shown_.moved.end(), [&p](const CoursePhrase& m) {
            return m.lesson == p.lesson && m.phrase == p.phrase;
        });
    if (first) {
        shown_.moved.push_back(p);
        context_.review().answered(p, right);
        shown_.rightFirstTime += right ? 1 : 0;
    }
    auto& audio = context_.platform().audio;
    if (!right) {
        context_.setVisible(numbered("reviewCross", choice), true);
        context_.setVisible(numbered("reviewWrongTint", choice), true);
        audio.play(kWrongSound);
        // Several wrong taps on one showing add a single repeat: with A and B queued, two misses
        // on A make the queue A, B, A. The question stays open until the right picture is tapped.
        if (!missedThisTime_) {
            missedThisTime_ = true;
            shown_.queue.push_back(p); // asked again at the end
        }
        return;
    }
    // One tick and one tint serve all four choices, so they are moved to the tapped choice's cell;
    // crosses and wrong tints have an object for each choice.
    const auto& cell = context_.content().answerCells.at(static_cast<std::size_t>(choice - 1));
    const auto& offset = context_.content().answerIconOffset;
    if (auto* tick = context_.control("reviewTick", "place")) {
        tick->x = cell.x + offset.x;
        tick->y = cell.y + offset.y;
        tick->visible = true;
    }
    if (auto* tint = context_.control("reviewRightTint", "place")) {
        tint->x = cell.x;
        tint->y = cell.y;
        tint->visible = true;
    }
    context_.setText("reviewMeaningText", asked().text + " \u2014 " + asked().english);
    context_.setVisible("reviewMeaningText", true);
    audio.play(kRightSound);
    waiting_ = true;
    context_.timeline().delayedCall(kAnswerWaitMs, "reviewAnswerWaitEnded",
                                    [this] { answerWaitEnded(); });
}

void ReviewSessionScreen::answerWaitEnded()
{
    waiting_ = false;
    // Repeats were added to the queue before this point, so a last phrase that was missed is
    // followed by its own repeat, not by the summary.
    ++shown_.at;
    if (shown_.at >= shown_.queue.size()) {
        showSummary();
        return;
    }
    askQuestion();
}

void ReviewSessionScreen::showSummary()
{
    shown_.finished = true;
    // Counts phrases, not showings: with two due and one of them missed once, the queue holds 3
    // but this is 2, and the text reads "2 phrases reviewed, 1 right first time".
    const int count = static_cast<int>(shown_.moved.size());
    if (count > 0) {
        // Comes before streak() is read below, so the summary shows the streak as it stands after
        // this session. With nothing due the session is not reported as finished.
        context_.review().reviewFinished();
        context_.setText("reviewSummary.reviewSummaryText",
                         phrases(count) + " reviewed, " + std::to_string(shown_.rightFirstTime) +
                             " right first time");
    } else {
        context_.setText("reviewSummary.reviewSummaryText", "Nothing is due for review today.");
    }
    const int streak = context_.review().streak();
    // A streak of 0 gives an empty text, 1 gives "1 day in a row".
    context_.setText(
        "reviewSummary.reviewStreakText",
        streak > 0 ? std::to_string(streak) + (streak == 1 ? " day" : " days") + " in a row" : "");
    context_.setVisible("reviewSummary", true);
    for (const char* hidden :
         {"reviewPromptText", "reviewProgressText", "reviewSpeakerButton", "reviewSlowButton",
          "reviewMeaningText", "reviewTick", "reviewRightTint"}) {
        context_.setVisible(hidden, false);
    }
    for (int c = 1; c <= kReviewChoices; ++c) {
        context_.setVisible(numbered("reviewChoice", c), false);
        context_.setVisible(numbered("reviewCross", c), false);
        context_.setVisible(numbered("reviewWrongTint", c), false);
    }
}

void ReviewSessionScreen::reviewDoneButtonClick()
{
    context_.timeline().gotoAndStop(kMainMenuFrame);
}

} // namespace su
