#pragma once

// The headless backend: a virtual clock that moves only when told, sound plays and
// opened links recorded instead of heard and shown. The seeded random source is shared
// with the window (platform/seeded_random.h); storage is real files, as in the window.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/seeded_random.h"
#include "runtime/scheduler.h"

namespace su {

struct SoundPlay {
    std::string sound;
    std::int64_t timeMs = 0;
};

class RecordingAudio : public Audio {
public:
    explicit RecordingAudio(Scheduler& scheduler) : scheduler_(scheduler) {}
    bool load(const std::string& assetName) override;
    int play(const std::string& assetName) override;
    // The plays since the last call, in order.
    std::vector<SoundPlay> takePlays();
    // How many plays were let go since the last call, because more than kHeldPlays
    // waited to be taken: the oldest go, so that a run that never asks costs no memory.
    std::size_t takeDroppedPlays() { return std::exchange(dropped_, 0); }
    static constexpr std::size_t kHeldPlays = 10'000;
    // The plays of the current run, the latest kKeptPlays of them.
    [[nodiscard]] const std::deque<SoundPlay>& allPlays() const { return all_; }
    // A new run of the app begins: the old run's plays are forgotten, apart from those
    // not yet taken.
    void newRun() { all_.clear(); }
    static constexpr std::size_t kKeptPlays = 4096;
    // Known asset names; when empty, every name loads.
    std::vector<std::string> known;

private:
    Scheduler& scheduler_;
    std::deque<SoundPlay> pending_;
    std::size_t dropped_ = 0;
    std::deque<SoundPlay> all_;
    int channels_ = 0;
};

class RecordingLinks : public LinkOpener {
public:
    void open(const std::string& url) override;
    std::vector<std::string> takeLinks();
    // As for sound plays: the links let go since the last call, past kHeldLinks.
    std::size_t takeDroppedLinks() { return std::exchange(dropped_, 0); }
    static constexpr std::size_t kHeldLinks = 10'000;

private:
    std::deque<std::string> pending_;
    std::size_t dropped_ = 0;
};

class FlagAppControl : public AppControl {
public:
    void exit() override { exited_ = true; }
    [[nodiscard]] bool exited() const override { return exited_; }
    void reset() { exited_ = false; }

private:
    bool exited_ = false;
};

class HeadlessText : public TextRuntime {
public:
    [[nodiscard]] bool ready() const override { return true; }
    bool registerFont(const std::string& family, bool bold, const std::string& asset) override;
    struct Font {
        std::string family;
        bool bold;
        std::string asset;
    };
    std::vector<Font> fonts;
};

} // namespace su
