#include "course/phrase_player.h"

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
    phrase.sound = sound;
    if (!phrase.delay) {
        return;
    }
    phrase.delay->tick.add("playOnTimer", [this](TimerEvent&) { playDelayedPhrase(); });
    phrase.delay->start();
}

void PhrasePlayer::armRepeat()
{
    context_.onClick("repeatButton", "fl_ClickToPlayStopSound", [this] { replayPhrase(); });
}

void PhrasePlayer::playDelayedPhrase()
{
    auto& phrase = context_.run().phrase;
    phrase.delay->stop();
    phrase.channel = context_.platform().audio.play(phrase.sound);
}

void PhrasePlayer::replayPhrase()
{
    auto& phrase = context_.run().phrase;
    context_.offClick("repeatButton", "fl_ClickToPlayStopSound");
    phrase.channel = context_.platform().audio.play(phrase.sound);
    if (phrase.repeatLock) {
        phrase.repeatLock->start();
    }
}

void PhrasePlayer::reactivateRepeat()
{
    context_.run().phrase.repeatLock->stop();
    // The lock may end after its screen was left for one without a repeat control.
    if (context_.probe("repeatButton") != nullptr) {
        armRepeat();
    }
}

} // namespace su
