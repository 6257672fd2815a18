/*
 * Speaks a phrase once after a delay and again on request, with one lock shared by the speaker and
 * slow button. A replay removes the click handlers, plays the sound and starts the lock timer; its
 * tick stops the timer and wires the handlers again. The timers exist only after renewTimers, and
 * until then a delayed play just stores its sound.
 */
#include "course/phrase_player.h"

#include "content/course_content.h"

namespace su {

void PhrasePlayer::renewTimers()
{
    auto& phrase = context_.run().phrase;
    if (phrase.delay) {
        phrase.delay->stop();
    }
    if (phrase.repeatLock) {
        phrase.repeatLock->stop();
    }
    auto& scheduler = context_.platform().scheduler;
    phrase.delay = std::make_unique<Timer>(scheduler, kPhraseDelayMs);
    phrase.repeatLock = std::make_unique<Timer>(scheduler, kRepeatLockMs);
    phrase.repeatLock->tick.add("reactivateRepeat", [this](TimerEvent&) { reactivateRepeat(); });
}

void PhrasePlayer::startDelayedPlay(const std::string& sound)
{
    auto& phrase = context_.run().phrase;
    // Stored even while an earlier delay is pending, because playDelayedPhrase reads the sound
    // only at the tick.
    phrase.sound = sound;
    if (!phrase.delay) {
        return;
    }
    phrase.delay->tick.add("playOnTimer", [this](TimerEvent&) { playDelayedPhrase(); });
    phrase.delay->start();
}

void PhrasePlayer::armRepeat()
{
    controls_ = ReplayControls{};
    // With no sound of its own, replaySound reads the run's phrase at the tap, so a later phrase
    // is picked up without arming again.
    ownSound_.reset();
    armControls();
}

void PhrasePlayer::armReplay(const ReplayControls& controls, const std::string& sound)
{
    controls_ = controls;
    ownSound_ = sound;
    armControls();
}

void PhrasePlayer::replayPhrase()
{
    if (armed_) {
        replay(false);
    }
}

// A screen entered while the lock rests arms its controls at once, as the speaker always
// has; the slow button follows the speaker so that the two never disagree.
void PhrasePlayer::armControls()
{
    context_.onClick(controls_.speaker, controls_.speakerClick, [this] { replay(false); });
    // Probed first, since onClick on a path not on stage would be recorded as a wiring miss.
    if (context_.probe(controls_.slow) != nullptr) {
        context_.onClick(controls_.slow, controls_.slowClick, [this] { replay(true); });
    }
    armed_ = true;
}

void PhrasePlayer::playDelayedPhrase()
{
    auto& phrase = context_.run().phrase;
    phrase.delay->stop();
    ++delayedPlays_;
    phrase.channel = context_.platform().audio.play(phrase.sound);
}

void PhrasePlayer::replay(bool slow)
{
    auto& phrase = context_.run().phrase;
    context_.offClick(controls_.speaker, controls_.speakerClick);
    if (context_.probe(controls_.slow) != nullptr) {
        context_.offClick(controls_.slow, controls_.slowClick);
    }
    armed_ = false;
    const std::string& sound = replaySound();
    const int channel = context_.platform().audio.play(slow ? slowSound(sound) : sound);
    // A sheet's own sound leaves the lesson's channel as it was.
    if (!ownSound_) {
        phrase.channel = channel;
    }
    if (phrase.repeatLock) {
        phrase.repeatLock->start();
    }
}

const std::string& PhrasePlayer::replaySound() const
{
    return ownSound_ ? *ownSound_ : context_.run().phrase.sound;
}

void PhrasePlayer::reactivateRepeat()
{
    context_.run().phrase.repeatLock->stop();
    // The lock may end after its screen was left for one without a repeat control.
    if (context_.probe(controls_.speaker) != nullptr) {
        // Arms the pair set last, which may not be the pair whose tap started the lock.
        armControls();
    }
}

} // namespace su
