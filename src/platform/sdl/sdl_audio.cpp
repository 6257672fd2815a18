/*
 * Plays WAV sounds through SDL_mixer, or runs silently when no audio device opens. Both load and
 * play go through sound, which caches the outcome for each name, so loading ahead spares play the
 * file read. Playbacks overlap on separate channels, and more are allocated when all are busy.
 * Without a device, files are still checked and play hands out channel numbers in rotation.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdio>

namespace su {

namespace {

constexpr int kInitialChannels = 16;
constexpr int kSilentChannels = 16;

} // namespace

SdlAudio::SdlAudio(std::filesystem::path contentDir) : contentDir_(std::move(contentDir))
{
    // Kept apart from open_: the subsystem can start and the device still fail to open, and the
    // destructor must then quit the subsystem alone.
    subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (subsystem_ && Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
        open_ = true;
        Mix_AllocateChannels(kInitialChannels);
    } else {
        std::fprintf(stderr, "spanish-unit1: no audio device (%s); running silently\n",
                     SDL_GetError());
    }
}

SdlAudio::~SdlAudio()
{
    if (open_) {
        // Playback is halted before the chunks it reads are freed, and they are freed while the
        // mixer is still open.
        Mix_HaltChannel(-1);
        for (auto& [name, s] : sounds_) {
            if (s.chunk != nullptr) {
                Mix_FreeChunk(s.chunk);
            }
        }
        Mix_CloseAudio();
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

std::filesystem::path SdlAudio::soundPath(const std::string& assetName) const
{
    return contentDir_ / "sounds" / (assetName + ".wav");
}

const SdlAudio::Sound& SdlAudio::sound(const std::string& assetName)
{
    if (auto it = sounds_.find(assetName); it != sounds_.end()) {
        return it->second;
    }
    Sound s;
    const auto path = soundPath(assetName);
    if (open_) {
        s.chunk = Mix_LoadWAV(path.c_str());
        s.ok = s.chunk != nullptr;
    } else {
        // No device to decode for: checking that the file decodes is all there is to do.
        SDL_AudioSpec format;
        Uint8* buf = nullptr;
        Uint32 len = 0;
        if (SDL_LoadWAV(path.c_str(), &format, &buf, &len) != nullptr) {
            SDL_FreeWAV(buf);
            s.ok = true;
        }
    }
    if (!s.ok) {
        std::fprintf(stderr, "spanish-unit1: cannot load sound %s (%s)\n", assetName.c_str(),
                     SDL_GetError());
    }
    // A failure is stored too, so a bad file is reported once and not tried again.
    return sounds_.emplace(assetName, s).first->second;
}

bool SdlAudio::load(const std::string& assetName)
{
    return sound(assetName).ok;
}

int SdlAudio::freeChannelCount() const
{
    // Passing -1 to Mix_AllocateChannels returns the current count and changes nothing.
    return Mix_AllocateChannels(-1) - Mix_Playing(-1);
}

int SdlAudio::play(const std::string& assetName)
{
    const Sound& s = sound(assetName);
    if (!s.ok) {
        return -1;
    }
    if (!open_) {
        silentChannel_ = (silentChannel_ + 1) % kSilentChannels;
        return silentChannel_;
    }
    if (freeChannelCount() <= 0) {
        // With no channel free Mix_PlayChannel would fail. Doubling, 16 to 32 the first time,
        // leaves running playbacks alone.
        Mix_AllocateChannels(Mix_AllocateChannels(-1) * 2);
    }
    const int channel = Mix_PlayChannel(-1, s.chunk, 0);
    if (channel < 0) {
        std::fprintf(stderr, "spanish-unit1: cannot play sound %s (%s)\n", assetName.c_str(),
                     Mix_GetError());
    }
    return channel;
}

} // namespace su
