#pragma once

// The four listen-and-read screens of a lesson: each shows a phrase and speaks it a
// moment after the screen's entry; Next moves on, and from the fourth on to the quiz. EN
// shows the phrase's English meaning under it, and the slow button beside the speaker
// speaks it slowly.

#include "course/course_context.h"
#include "course/navigation.h"
#include "course/phrase_player.h"
#include "course/screen.h"
#include "screens/instruction_overlays.h"

namespace su {

class ListenScreen : public Screen {
public:
    ListenScreen(CourseContext& context, Navigation& navigation, PhrasePlayer& phrase,
                 InstructionOverlays& overlays)
        : context_(context), navigation_(navigation), phrase_(phrase), overlays_(overlays)
    {
    }

    void enter(const ScreenPlace& at) override;

private:
    void toggleMeaning();
    void goToNextPhrase();
    void goToQuiz();

    CourseContext& context_;
    Navigation& navigation_;
    PhrasePlayer& phrase_;
    InstructionOverlays& overlays_;
};

} // namespace su
