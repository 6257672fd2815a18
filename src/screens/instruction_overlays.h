#pragma once

// The instruction overlays infoMessage1 … infoMessage4 over the listen screens, the quiz
// (one for each pass) and the reading quiz. Each can be hidden for good with its
// checkbox, which a setting file remembers; the info buttons show it again. An overlay
// that covered its screen while the phrase was spoken speaks it again as it closes, so
// that the learner hears it.

#include <array>
#include <string>

#include "course/course_context.h"
#include "course/lesson_progress.h"
#include "course/phrase_player.h"

namespace su {

inline constexpr int kOverlayCount = 4;
inline constexpr int kOverlayLabelSize = 14; // the checkbox label's font size

class InstructionOverlays {
public:
    InstructionOverlays(CourseContext& context, LessonProgress& lesson, PhrasePlayer& phrase)
        : context_(context), lesson_(lesson), phrase_(phrase)
    {
    }

    // The overlay clip's own first-frame script: it runs each time a clip is created and
    // leaves every clip that is no overlay alone.
    void created(DisplayObject& overlay);
    void listenStageOverlay();
    void questionStageOverlay();
    void readingStageOverlay();
    void reopenQuizInstructions();

    // HideMsg1 … HideMsg4: each overlay's stored setting as last read.
    [[nodiscard]] const std::array<std::string, kOverlayCount>& hideSettings() const
    {
        return hideMsg_;
    }

private:
    void closeOverlay(DisplayObject& overlay, int index);
    void reopenListenInstructions();
    void reopenReadingInstructions();
    void showOverlay(int index, bool shown);

    CourseContext& context_;
    LessonProgress& lesson_;
    PhrasePlayer& phrase_;
    // How many phrases had been spoken when an overlay over a phrase last opened.
    std::uint64_t playsWhenCovered_ = 0;
    std::array<std::string, kOverlayCount> hideMsg_;
};

} // namespace su
