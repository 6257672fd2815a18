#pragma once

// Sound through SDL's own audio device and a small mixer of decoded WAVs: a sound asset is
// decoded when first asked for and kept while the decoded sounds fit in a small budget, the
// least recently used going first (never one that is playing), so that a long session
// holds the sounds of the screens at hand rather than the whole course's. Every play gets a
// channel of its own, so plays overlap and none cuts another short. No audio library beyond SDL is
// loaded, so start-up pays for none. The audio device is open only while sounds play: the first
// play opens it, and a few seconds after the last one has ended it closes again, because an open
// device wakes the process dozens of times a second even when all it plays is silence. Without an
// audio device the app runs silently and tries the device again at later plays, so that headphones
// plugged in during the run are used without a restart.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/scheduler.h"

namespace su {

class SdlAudio : public Audio {
public:
    // How long the device stays open after the last sound has ended, in case another
    // follows soon, and how often it is checked while open.
    static constexpr int kIdleCloseMs = 3000;
    static constexpr int kIdleCheckMs = 500;
    // The device's one format: 16-bit samples, this many channels at this rate. It is the
    // course's recordings' own, so that decoding them copies them as they are and keeps
    // them no larger than their files; SDL converts for the hardware.
    static constexpr int kRate = 22050;
    static constexpr int kChannels = 1;
    // After a failed opening, plays within this time do not try again: an opening that
    // fails can take a while, and a burst of plays would repeat it for each one.
    static constexpr int kRetryMs = 1000;
    // The most the decoded sounds not playing are kept in: several times what one screen
    // plays (a phrase, its slow recording and the answers' sounds), far less than the
    // course's sounds together.
    static constexpr std::size_t kDefaultKeptBytes = 1024 * 1024;

    SdlAudio(std::filesystem::path contentDir, Scheduler& scheduler,
             std::size_t keptBytes = kDefaultKeptBytes);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool load(const std::string& assetName) override;
    // The channel the sound plays on, or -1 when the sound cannot be had.
    int play(const std::string& assetName) override;

    // True while the device cannot be opened: the last attempt failed, and plays are
    // silent until a later one succeeds.
    [[nodiscard]] bool silent() const { return failed_; }
    [[nodiscard]] bool deviceOpen() const { return open_; }
    [[nodiscard]] std::filesystem::path soundPath(const std::string& assetName) const;
    // Whether a play is still sounding on `channel`; -1 counts every channel.
    [[nodiscard]] int playing(int channel = -1) const;
    // Ends every play at once, as if each had come to its end.
    void stopAll();
    // The size of a sound decoded into the device's format, 0 when it does not decode.
    [[nodiscard]] std::size_t decodedBytes(const std::string& assetName);
    // What the decoded sounds take together.
    [[nodiscard]] std::size_t keptBytes() const { return keptBytes_; }

private:
    struct Sound {
        bool ok = false;
        // Decoded once into the device's format, so that it outlives the device.
        std::vector<std::uint8_t> samples;
        std::uint64_t lastUsed = 0;
    };
    // A sound being played: what is left of it is mixed into each buffer the device asks
    // for, on the device's thread.
    struct Play {
        int channel = 0;
        const std::vector<std::uint8_t>* samples = nullptr;
        std::size_t at = 0;
    };
    static void mixInto(void* self, std::uint8_t* stream, int len);
    Sound& sound(const std::string& assetName);
    // Lets go of the least recently used sounds until the kept ones fit, sparing `current`
    // and every sound that is playing.
    void trim(const Sound& current);
    bool openDevice();
    bool openSdlDevice();
    void closeDevice();
    void closeIfIdle();

    std::filesystem::path contentDir_;
    Scheduler& scheduler_;
    Timer idleCheck_;
    std::uint32_t device_ = 0;
    std::vector<Play> plays_; // guarded by the device's lock while it is open
    bool open_ = false;
    bool failed_ = false;
    bool saidMissing_ = false;
    TimeUs retryAt_ = 0;
    std::optional<TimeUs> quietSince_; // when the idle check first found nothing playing
    int silentChannel_ = 0;
    std::map<std::string, Sound> sounds_;
    std::size_t keptLimit_;
    std::size_t keptBytes_ = 0;
    std::uint64_t uses_ = 0;
};

} // namespace su
