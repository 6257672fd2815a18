#pragma once

// The results screen that ends every lesson: the counts of right, wrong and skipped
// answers, the effectiveness percentage and its message; the lesson's score is saved on
// entry. Repeat plays the lesson again, Next lesson moves on. Beside them the screen shows
// the stars that the main menu will show for the score, a picture that fits its band,
// Repeat as the main choice where the band asks for it, and the review of the run's
// mistakes.

#include <cstdint>
#include <string>

#include "course/course_context.h"
#include "course/lesson_progress.h"
#include "course/phrase_player.h"
#include "course/screen.h"
#include "screens/review_sheet.h"

namespace su {

class ResultsScreen : public Screen {
public:
    // What the screen showed and saved, under the names the drive protocol reports.
    struct Shown {
        std::int32_t lastRight = 0;  // tempIntValue
        std::int32_t correct = 0;    // correctScore
        std::int32_t wrong = 0;      // wrongScore
        std::int32_t skipped = 0;    // skipScore
        std::int32_t percentage = 0; // affectPerc
        std::string message;         // messagePerc
    };

    ResultsScreen(CourseContext& context, LessonProgress& lesson, PhrasePlayer& phrase)
        : context_(context), lesson_(lesson), review_(context, phrase)
    {
    }

    void enter(const ScreenPlace& at) override;
    // The counts, the percentage and its message as the run stands.
    void preview(DisplayObject& screen, const ScreenPlace& at) const override;
    [[nodiscard]] const Shown& shown() const { return shown_; }
    [[nodiscard]] const ReviewSheet& review() const { return review_; }

private:
    void showCounts();
    void showRating(int band, int starLevel);
    void offerRepeatFirst();
    void openReview();
    void repeatLesson();
    void goToNextLesson();

    CourseContext& context_;
    LessonProgress& lesson_;
    ReviewSheet review_;
    Shown shown_;
};

} // namespace su
