#pragma once

// The picture quiz of a lesson, asked twice: four questions that show and speak a phrase,
// then the same four by ear alone (the listening pass). Each question places its four
// picture buttons in one of four layouts drawn at random, with each card's tint beside
// its tick or cross; a right answer shows the phrase with its meaning until the next.

#include <cstdint>

#include "course/course_context.h"
#include "course/lesson_progress.h"
#include "course/phrase_player.h"
#include "course/screen.h"
#include "screens/instruction_overlays.h"

namespace su {

class PictureQuizScreen : public Screen {
public:
    PictureQuizScreen(CourseContext& context, LessonProgress& lesson, PhrasePlayer& phrase,
                      InstructionOverlays& overlays)
        : context_(context), lesson_(lesson), phrase_(phrase), overlays_(overlays)
    {
    }

    void enter(const ScreenPlace& at) override;
    // The pass's header: the listening pass's where the entry will start or go on with it.
    void preview(DisplayObject& screen, const ScreenPlace& at) const override;
    // From the first pass's last question, the listening pass's first.
    [[nodiscard]] int leadsTo(const ScreenPlace& at) const override;

    // rand: the layout of the question showing, 1 to 4.
    [[nodiscard]] double layout() const { return layout_; }

private:
    void enterQuiz();
    void chooseFollowingPass();
    void placeAnswers();
    void wireAnswers(int q);
    void answerTapped(int q, int button);
    void answerWaitEnded(int q);
    void skipQuestion();
    void reopenQuizInstructions();
    [[nodiscard]] std::int32_t randomNumber(std::int32_t min, std::int32_t max);
    // Whether entering the question at this place shows the listening pass.
    [[nodiscard]] bool listeningPassAt(const ScreenPlace& at) const;

    CourseContext& context_;
    LessonProgress& lesson_;
    PhrasePlayer& phrase_;
    InstructionOverlays& overlays_;
    double layout_ = 0;
    std::uint64_t answeredVisit_ = 0; // the visit on which the right answer was tapped
};

} // namespace su
