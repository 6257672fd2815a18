#pragma once

// The phrase of a listen screen or a question: spoken a moment after the screen's entry,
// and heard again from the speaker, or slowly from the slow button beside it, at most
// once per lock period. The speaker and the slow button rest together: a tap on either
// starts the lock for both, and neither plays again until it ends.

#include <cstdint>
#include <optional>
#include <string>

#include "course/course_context.h"

namespace su {

inline constexpr int kPhraseDelayMs = 800; // from a screen's entry to its phrase
inline constexpr int kRepeatLockMs = 1600; // the repeat controls rest this long after a tap

// The speaker and slow button of a screen or of a sheet over one: where they stand and
// the names of their click handlers. A pair whose slow button is not on stage is a
// speaker alone.
struct ReplayControls {
    std::string speaker = "repeatButton";
    std::string speakerClick = "fl_ClickToPlayStopSound";
    std::string slow = "slowButton";
    std::string slowClick = "slowButtonClick";
};

class PhrasePlayer {
public:
    explicit PhrasePlayer(CourseContext& context) : context_(context) {}

    // Fresh timers for the next lesson; a delay or lock still pending from a lesson must
    // not fire on the main menu.
    void renewTimers();
    // Speaks the phrase after the delay. A delay still pending from the screen before
    // keeps its schedule: the new phrase sounds when it ends.
    void startDelayedPlay(const std::string& sound);
    // The speaker and slow button of the lesson screen showing replay its phrase.
    void armRepeat();
    // A speaker and slow button elsewhere (a sheet over a screen) replay their own sound,
    // under the same lock as the lesson's, without touching the lesson's phrase.
    void armReplay(const ReplayControls& controls, const std::string& sound);
    // Speaks the lesson's phrase as its speaker would, starting the lock; nothing while
    // the lock rests.
    void replayPhrase();
    // How many phrases the delay has spoken; an overlay compares it across its opening.
    [[nodiscard]] std::uint64_t delayedPlays() const { return delayedPlays_; }

private:
    void playDelayedPhrase();
    void replay(bool slow);
    void armControls();
    void reactivateRepeat();
    [[nodiscard]] const std::string& replaySound() const;

    CourseContext& context_;
    ReplayControls controls_;
    std::optional<std::string> ownSound_; // a sheet's sound; the lesson's phrase when empty
    bool armed_ = false;
    std::uint64_t delayedPlays_ = 0;
};

} // namespace su
