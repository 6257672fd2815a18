#pragma once

// Sound through the mixer: each sound asset is decoded once, and every play gets a
// channel of its own, so plays overlap and none cuts another short. Without an audio
// device the app runs silently.

#include <filesystem>
#include <map>
#include <string>

#include "platform/platform.h"

struct Mix_Chunk;

namespace su {

class SdlAudio : public Audio {
public:
    explicit SdlAudio(std::filesystem::path contentDir);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool load(const std::string& assetName) override;
    // The channel the sound plays on, or -1 when the sound cannot be had.
    int play(const std::string& assetName) override;

    [[nodiscard]] bool silent() const { return !open_; }
    [[nodiscard]] std::filesystem::path soundPath(const std::string& assetName) const;

private:
    struct Sound {
        bool ok = false;
        Mix_Chunk* chunk = nullptr; // null when silent
    };
    const Sound& sound(const std::string& assetName);
    int freeChannelCount() const;

    std::filesystem::path contentDir_;
    bool subsystem_ = false;
    bool open_ = false;
    int silentChannel_ = 0;
    std::map<std::string, Sound> sounds_;
};

} // namespace su
