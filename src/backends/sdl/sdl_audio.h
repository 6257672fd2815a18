#pragma once

// Sound through the mixer: each sound asset is decoded once, and every play gets a
// channel of its own, so plays overlap and none cuts another short. The audio device is
// open only while sounds play: the first play opens it, and a few seconds after the last
// one has ended it closes again, because an open device wakes the process dozens of
// times a second even when all it plays is silence. Without an audio device the app
// runs silently and tries the device again at later plays, so that headphones plugged
// in during the run are used without a restart.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/scheduler.h"

struct Mix_Chunk;

namespace su {

class SdlAudio : public Audio {
public:
    // How long the device stays open after the last sound has ended, in case another
    // follows soon, and how often it is checked while open.
    static constexpr int kIdleCloseMs = 3000;
    static constexpr int kIdleCheckMs = 500;
    // After a failed opening, plays within this time do not try again: an opening that
    // fails can take a while, and a burst of plays would repeat it for each one.
    static constexpr int kRetryMs = 1000;

    SdlAudio(std::filesystem::path contentDir, Scheduler& scheduler);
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

private:
    struct Sound {
        bool ok = false;
        // Decoded once into the device's format, so that it outlives the device.
        std::vector<std::uint8_t> samples;
        Mix_Chunk* chunk = nullptr; // the mixer's view of the samples while the device is open
    };
    Sound& sound(const std::string& assetName);
    bool openDevice();
    void closeDevice();
    void closeIfIdle();

    std::filesystem::path contentDir_;
    Scheduler& scheduler_;
    Timer idleCheck_;
    bool open_ = false;
    bool failed_ = false;
    bool saidMissing_ = false;
    TimeUs retryAt_ = 0;
    std::optional<TimeUs> quietSince_; // when the idle check first found nothing playing
    int silentChannel_ = 0;
    std::map<std::string, Sound> sounds_;
};

} // namespace su
