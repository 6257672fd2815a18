#pragma once

// The day's review, opened from the card on the main menu: each phrase that the schedule
// has due, as a listening question (its sound plays, the speaker and the slow button
// replay it) among the four pictures of its lesson, laid out afresh. The first answer to
// a phrase moves it in the schedule, up a box when right, back to the first when wrong;
// a phrase answered wrong is asked again at the end until it is answered right. A short
// summary ends the session and leads back to the menu. It writes no score file and
// counts nothing of the lessons.

#include <cstdint>
#include <vector>

#include "course/phrase_player.h"
#include "course/review_progress.h"
#include "course/secondary_screen.h"

namespace su {

inline constexpr int kReviewChoices = 4;

class ReviewSessionScreen : public SecondaryScreen {
public:
    // What the session stands at, for tests.
    struct Shown {
        std::vector<CoursePhrase> queue; // due phrases, then those to ask again
        std::size_t at = 0;              // the one asked now
        std::vector<CoursePhrase> moved; // answered once, so moved in the schedule
        int rightFirstTime = 0;
        bool finished = false;
        std::array<int, kReviewChoices> choices{}; // the phrase (1 to 4) on each choice
    };

    ReviewSessionScreen(CourseContext& context, Navigation& navigation, PhrasePlayer& phrase)
        : SecondaryScreen(context, navigation), phrase_(phrase)
    {
    }

    void enter(const ScreenPlace& at) override;
    [[nodiscard]] const Shown& shown() const { return shown_; }

private:
    void askQuestion();
    void playPhrase();
    void choiceTapped(int choice);
    void answerWaitEnded();
    void showSummary();
    void reviewDoneButtonClick();
    [[nodiscard]] const PhraseEntry& asked() const;

    PhrasePlayer& phrase_;
    Shown shown_;
    bool missedThisTime_ = false; // the question showing had a wrong answer
    bool waiting_ = false;        // a right answer's wait runs
};

} // namespace su
