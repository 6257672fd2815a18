#include "backends/sdl/sdl_audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "content/wav_header.h"
#include "storage/atomic_file.h"

namespace su {

namespace {

// The device always opens in this one format and SDL converts for the hardware if it
// must, so that sounds decoded once stay playable on every later opening of the device.
constexpr int kRate = SdlAudio::kRate;
constexpr Uint16 kFormat = AUDIO_S16SYS;
constexpr int kChannels = SdlAudio::kChannels;
constexpr int kBufferFrames = 1024;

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

SdlAudio::SdlAudio(std::filesystem::path contentDir, Scheduler& scheduler, std::size_t keptBytes)
    : contentDir_(std::move(contentDir)), scheduler_(scheduler),
      idleCheck_(scheduler, kIdleCheckMs), keptLimit_(keptBytes)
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
        it->second.lastUsed = ++uses_;
        return it->second;
    }
    Sound s;
    s.ok = decodeWav(soundPath(assetName), s.samples);
    if (!s.ok) {
        std::fprintf(stderr, "spanish-unit1: cannot load sound %s (%s)\n", assetName.c_str(),
                     SDL_GetError());
        s.samples.clear();
    }
    s.samples.shrink_to_fit();
    s.lastUsed = ++uses_;
    keptBytes_ += s.samples.size();
    Sound& kept = sounds_.emplace(assetName, std::move(s)).first->second;
    trim(kept);
    return kept;
}

void SdlAudio::trim(const Sound& current)
{
    if (keptBytes_ <= keptLimit_) {
        return;
    }
    // A sound that would not decode takes nothing and stays, so that it is not tried and
    // reported again at every play.
    std::vector<std::map<std::string, Sound>::iterator> byAge;
    for (auto it = sounds_.begin(); it != sounds_.end(); ++it) {
        if (&it->second != &current && !it->second.samples.empty()) {
            byAge.push_back(it);
        }
    }
    std::sort(byAge.begin(), byAge.end(),
              [](const auto& a, const auto& b) { return a->second.lastUsed < b->second.lastUsed; });
    if (open_) {
        SDL_LockAudioDevice(device_);
    }
    for (const auto& it : byAge) {
        if (keptBytes_ <= keptLimit_) {
            break;
        }
        const auto* samples = &it->second.samples;
        if (std::any_of(plays_.begin(), plays_.end(),
                        [samples](const Play& p) { return p.samples == samples; })) {
            continue;
        }
        keptBytes_ -= samples->size();
        sounds_.erase(it);
    }
    if (open_) {
        SDL_UnlockAudioDevice(device_);
    }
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
    } else if (!openSdlDevice()) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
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

bool SdlAudio::openSdlDevice()
{
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = kFormat;
    want.channels = kChannels;
    want.samples = kBufferFrames;
    want.callback = &SdlAudio::mixInto;
    want.userdata = this;
    // No change allowed: SDL converts for the hardware, so decoded sounds always fit.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::mixInto(void* self, std::uint8_t* stream, int len)
{
    auto& audio = *static_cast<SdlAudio*>(self);
    std::memset(stream, 0, static_cast<std::size_t>(len));
    for (auto& p : audio.plays_) {
        const std::size_t left = p.samples->size() - p.at;
        const std::size_t n = std::min(left, static_cast<std::size_t>(len));
        SDL_MixAudioFormat(stream, p.samples->data() + p.at, kFormat, static_cast<Uint32>(n),
                           SDL_MIX_MAXVOLUME);
        p.at += n;
    }
    std::erase_if(audio.plays_, [](const Play& p) { return p.at >= p.samples->size(); });
}

int SdlAudio::playing(int channel) const
{
    if (!open_) {
        return 0;
    }
    SDL_LockAudioDevice(device_);
    const auto count = std::count_if(plays_.begin(), plays_.end(), [channel](const Play& p) {
        return channel < 0 || p.channel == channel;
    });
    SDL_UnlockAudioDevice(device_);
    return static_cast<int>(count);
}

void SdlAudio::stopAll()
{
    if (!open_) {
        return;
    }
    SDL_LockAudioDevice(device_);
    plays_.clear();
    SDL_UnlockAudioDevice(device_);
}

std::size_t SdlAudio::decodedBytes(const std::string& assetName)
{
    return sound(assetName).samples.size();
}

void SdlAudio::closeDevice()
{
    idleCheck_.stop();
    // Closing stops the device's thread, after which the plays are only ours to drop.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    plays_.clear();
    // Leaving the subsystem also stops the driver's watch for devices coming and going.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

void SdlAudio::closeIfIdle()
{
    if (playing() > 0) {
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
    // The lowest channel no play holds, so that channels are used again as plays end.
    SDL_LockAudioDevice(device_);
    int channel = 0;
    while (std::any_of(plays_.begin(), plays_.end(),
                       [channel](const Play& p) { return p.channel == channel; })) {
        ++channel;
    }
    plays_.push_back(Play{channel, &s.samples, 0});
    SDL_UnlockAudioDevice(device_);
    return channel;
}

} // namespace su
