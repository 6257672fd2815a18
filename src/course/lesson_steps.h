#pragma once

// The thin bar at the top of every lesson screen: sixteen steps, one for each listen
// screen, question of either pass and reading screen, filled as the learner gets through
// them, and full on the results screen.

#include "content/catalogue.h"
#include "course/course_context.h"

namespace su {

// One step for each screen of a stage, one screen for each phrase.
inline constexpr int kStepsPerStage = kPhrasesPerLesson;

// Where each stage's screens start counting, in steps done before its first screen.
enum class LessonStage {
    Listen = 0,
    Questions = kStepsPerStage,
    ListeningPass = 2 * kStepsPerStage,
    Reading = 3 * kStepsPerStage,
};
inline constexpr int kLessonSteps = static_cast<int>(LessonStage::Reading) + kStepsPerStage;
static_assert(kLessonSteps == 16, "the bar the lesson layout draws has sixteen steps");

// The steps done on the screen showing: those before it, so that the bar fills only as a
// screen is left behind; the results screen has them all.
void showLessonSteps(CourseContext& context, int done);
inline void showLessonStep(CourseContext& context, LessonStage stage, int screen)
{
    showLessonSteps(context, static_cast<int>(stage) + screen - 1);
}

} // namespace su
