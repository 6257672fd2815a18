#pragma once

// What the app accepts as a sound: a RIFF WAVE file of PCM or floating-point samples, one
// or two channels at 8 000 to 48 000 Hz, no longer than kMaxSoundSeconds, whose data fits
// in the file. Decoding such a file can never need more than a few megabytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace su {

inline constexpr int kMaxSoundSeconds = 10;
inline constexpr int kMinSoundRate = 8000;
inline constexpr int kMaxSoundRate = 48000;
// The fmt and data chunks' headers must stand within this many bytes of the start.
inline constexpr std::size_t kWavHeaderSearchBytes = 64 * 1024;
// No sound within the limits above takes more bytes in its file than this.
inline constexpr std::uint64_t kMaxSoundFileBytes =
    kWavHeaderSearchBytes + std::uint64_t{kMaxSoundSeconds} * kMaxSoundRate * 2 * 4;

struct WavFormat {
    int channels = 0;
    int rate = 0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;
};

// Reads the header from the first bytes of a file of `fileSize` bytes; nothing, with the
// reason in `why`, when the file is not a sound the app plays.
std::optional<WavFormat> parseWavHeader(std::string_view head, std::uint64_t fileSize,
                                        std::string& why);

} // namespace su
