#include "backends/sdl/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdio>
#include <cstring>

#include "content/wav_header.h"
#include "storage/atomic_file.h"

namespace su {

namespace {

// The device always opens in this one format and SDL converts for the hardware if it
// must, so that sounds decoded once stay playable on every later opening of the device.
constexpr int kRate = MIX_DEFAULT_FREQUENCY;
constexpr Uint16 kFormat = AUDIO_S16SYS;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;

constexpr int kInitialChannels = 16;
constexpr int kSilentChannels = 16;

// The most that converting one accepted sound may take while it is worked on.
constexpr std::size_t kMaxConversionBytes = 64 * 1024 * 1024;

// Reads a WAV file and converts it to the device's format; false when it does not decode.
// Its header is checked first, as at start, so that a file swapped since cannot make the
// decoder allocate without bound.
bool decodeWav(const std::filesystem::path& path, std::vector<std::uint8_t>& out)
{
    const ReadResult head = readFileHead(path, kMaxSoundFileBytes, kWavHeaderSearchBytes);
    std::string why;
    if (head.status != ReadStatus::ok) {
        SDL_SetError("%s", readFailure(head, kMaxSoundFileBytes).c_str());
        return false;
    }
    if (!parseWavHeader(head.bytes, head.size, why)) {
        SDL_SetError("%s", why.c_str());
        return false;
    }
    SDL_AudioSpec wavFormat;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (SDL_LoadWAV(path.c_str(), &wavFormat, &buf, &len) == nullptr) {
        return false;
    }
    SDL_AudioCVT cvt;
    const int needed = SDL_BuildAudioCVT(&cvt, wavFormat.format, wavFormat.channels, wavFormat.freq,
                                         kFormat, kChannels, kRate);
    bool ok = needed >= 0;
    if (ok && needed != 0 &&
        static_cast<std::uint64_t>(len) * static_cast<std::uint64_t>(cvt.len_mult) >
            kMaxConversionBytes) {
        SDL_SetError("the sound would take too much memory to convert");
        ok = false;
    } else if (needed == 0) {
        out.assign(buf, buf + len);
    } else if (ok) {
        out.resize(static_cast<std::size_t>(len) * static_cast<std::size_t>(cvt.len_mult));
        std::memcpy(out.data(), buf, len);
        cvt.buf = out.data();
        cvt.len = static_cast<int>(len);
        ok = SDL_ConvertAudio(&cvt) == 0;
        out.resize(ok ? static_cast<std::size_t>(cvt.len_cvt) : 0);
    }
    SDL_FreeWAV(buf);
    return ok;
}

} // namespace

SdlAudio::SdlAudio(std::filesystem::path contentDir, Scheduler& scheduler)
    : contentDir_(std::move(contentDir)), scheduler_(scheduler), idleCheck_(scheduler, kIdleCheckMs)
{
    idleCheck_.tick.add("closeIdleAudioDevice", [this](TimerEvent&) { closeIfIdle(); });
}

SdlAudio::~SdlAudio()
{
    if (open_) {
        closeDevice();
    }
}

std::filesystem::path SdlAudio::soundPath(const std::string& assetName) const
{
    return contentDir_ / "sounds" / (assetName + ".wav");
}

SdlAudio::Sound& SdlAudio::sound(const std::string& assetName)
{
    if (auto it = sounds_.find(assetName); it != sounds_.end()) {
        return it->second;
    }
    Sound s;
    s.ok = decodeWav(soundPath(assetName), s.samples);
    if (!s.ok) {
        std::fprintf(stderr, "spanish-unit1: cannot load sound %s (%s)\n", assetName.c_str(),
                     SDL_GetError());
        s.samples.clear();
    }
    return sounds_.emplace(assetName, std::move(s)).first->second;
}

bool SdlAudio::load(const std::string& assetName)
{
    return sound(assetName).ok;
}

bool SdlAudio::openDevice()
{
    std::string reason;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
    } else if (Mix_OpenAudioDevice(kRate, kFormat, kChannels, kBufferFrames, nullptr, 0) != 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        Mix_AllocateChannels(kInitialChannels);
        if (failed_) {
            std::fprintf(stderr, "spanish-unit1: audio device found; sound is back\n");
        }
        failed_ = false;
        open_ = true;
        quietSince_.reset();
        idleCheck_.start();
        return true;
    }
    failed_ = true;
    retryAt_ = scheduler_.now() + static_cast<TimeUs>(kRetryMs) * 1000;
    if (!saidMissing_) {
        saidMissing_ = true;
        std::fprintf(stderr, "spanish-unit1: no audio device (%s); running silently\n",
                     reason.c_str());
    }
    return false;
}

void SdlAudio::closeDevice()
{
    idleCheck_.stop();
    Mix_HaltChannel(-1);
    for (auto& [name, s] : sounds_) {
        Mix_FreeChunk(s.chunk); // the samples stay: only the mixer's view of them goes
        s.chunk = nullptr;
    }
    Mix_CloseAudio();
    // Closing the mixer stops the device's thread; leaving the subsystem also stops the
    // driver's watch for devices coming and going.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

void SdlAudio::closeIfIdle()
{
    if (Mix_Playing(-1) > 0) {
        quietSince_.reset();
        return;
    }
    const TimeUs now = scheduler_.now();
    if (!quietSince_) {
        quietSince_ = now;
    }
    if (now - *quietSince_ >= static_cast<TimeUs>(kIdleCloseMs) * 1000) {
        closeDevice();
    }
}

int SdlAudio::play(const std::string& assetName)
{
    Sound& s = sound(assetName);
    if (!s.ok) {
        return -1;
    }
    if (!open_ && (!failed_ || scheduler_.now() >= retryAt_)) {
        openDevice();
    }
    if (!open_) {
        silentChannel_ = (silentChannel_ + 1) % kSilentChannels;
        return silentChannel_;
    }
    quietSince_.reset();
    if (s.chunk == nullptr) {
        s.chunk = Mix_QuickLoad_RAW(s.samples.data(), static_cast<Uint32>(s.samples.size()));
    }
    if (Mix_AllocateChannels(-1) - Mix_Playing(-1) <= 0) {
        Mix_AllocateChannels(Mix_AllocateChannels(-1) * 2);
    }
    const int channel = s.chunk != nullptr ? Mix_PlayChannel(-1, s.chunk, 0) : -1;
    if (channel < 0) {
        std::fprintf(stderr, "spanish-unit1: cannot play sound %s (%s)\n", assetName.c_str(),
                     Mix_GetError());
    }
    return channel;
}

} // namespace su
