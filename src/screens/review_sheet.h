#pragma once

// The review of a run's mistakes, a sheet over the results screen: each phrase that had a
// wrong or skipped answer, in lesson order, with its picture, its Spanish and English, a
// speaker and a slow button, then one picture question on it among the lesson's four
// pictures, placed afresh. A wrong picture may be followed by another try; the right one
// moves on, and after the last phrase, or at Done, the sheet closes on the results as
// they were. The review counts nothing and writes nothing.

#include <cstdint>
#include <vector>

#include "course/course_context.h"
#include "course/phrase_player.h"

namespace su {

class ReviewSheet {
public:
    // What the sheet shows, for tests: the phrases under review, the one showing (an index
    // into them) and whether its question is being asked.
    struct Shown {
        bool open = false;
        std::vector<int> phrases;
        std::size_t at = 0;
        bool asking = false;
    };

    ReviewSheet(CourseContext& context, PhrasePlayer& phrase) : context_(context), phrase_(phrase)
    {
    }

    // On the results screen's entry: the sheet starts closed, its controls wired.
    void entry(int lesson);
    // Whether the run left anything to review.
    [[nodiscard]] bool hasMistakes() const;
    void open();
    // Shows on `screen`, a copy of the results' objects not on the stage, the texts the
    // sheet would open on now for the lesson or, while it is open, those of the phrase it
    // moves on to: what a made-ahead results screen holds hidden.
    void preview(DisplayObject& screen, int lesson) const;
    [[nodiscard]] const Shown& shown() const { return shown_; }

private:
    // The phrases a sheet opened now would review, in lesson order.
    [[nodiscard]] std::vector<int> missedPhrases() const;
    void showPhrase();
    void askQuestion();
    void answerTapped(int picture);
    void rightAnswerWaitEnded(std::uint64_t answer);
    void close();

    CourseContext& context_;
    PhrasePlayer& phrase_;
    int lesson_ = 0;
    Shown shown_;
    // Counts right answers and closings, so that a wait that outlives its question (Done
    // tapped during it) does nothing when it ends.
    std::uint64_t answers_ = 0;
    bool waiting_ = false; // a right answer's wait runs
};

} // namespace su
