#pragma once

// The reading quiz of a lesson: its four pictures one at a time in a shuffled order, each
// to be matched with one of four written statements. A right statement shows the phrase
// with its English meaning until the next screen.

#include <cstdint>
#include <vector>

#include "course/course_context.h"
#include "course/lesson_progress.h"
#include "course/screen.h"
#include "screens/instruction_overlays.h"

namespace su {

class ReadingQuizScreen : public Screen {
public:
    ReadingQuizScreen(CourseContext& context, LessonProgress& lesson, InstructionOverlays& overlays)
        : context_(context), lesson_(lesson), overlays_(overlays)
    {
    }

    void enter(const ScreenPlace& at) override;
    // The picture the screen will show and, hidden, the meaning its right statement shows.
    // The pass's first screen shuffles the pictures on entry: ahead of that entry, the
    // order is the one the entry will draw from the random numbers as they stand, which
    // something drawn in between makes wrong; that costs the entry only the making.
    void preview(DisplayObject& screen, const ScreenPlace& at) const override;

    // shuffledImgArray: the pictures of screens 1 to 4.
    [[nodiscard]] const std::vector<std::int32_t>& order() const { return order_; }
    // imgLoaded: the picture on the screen showing.
    [[nodiscard]] std::int32_t picture() const { return picture_; }

private:
    void shufflePictures();
    void showReadingPicture(int position);
    void answerWithStatement(int k);

    CourseContext& context_;
    LessonProgress& lesson_;
    InstructionOverlays& overlays_;
    std::vector<std::int32_t> order_;
    std::int32_t picture_ = 0;
    int lessonNumber_ = 1;            // whose phrases the meaning shows
    std::uint64_t answeredVisit_ = 0; // the visit on which the right statement was tapped
};

} // namespace su
