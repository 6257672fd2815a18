/*
 * Judges from a file's first bytes whether it is a sound within the app's limits, without decoding
 * samples. It steps from chunk to chunk after the 12-byte RIFF header, checks the format chunk
 * when it meets it, and finishes at the data chunk, whose size is held against the file's size and
 * the longest playing time. The format has to come first, since the playing time is worked out
 * from its rate, channels and sample size.
 */
#include "content/wav_header.h"

namespace su {

namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

// Puts the bytes together lowest first, whatever the machine's own order. The step through
// unsigned char matters: a negative char would otherwise spread its sign over the higher bytes.
// The caller must make sure that four bytes are there.
std::uint32_t u32At(std::string_view s, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

std::uint16_t u16At(std::string_view s, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                      static_cast<unsigned char>(s[at + 1]) << 8);
}

bool validBits(const WavFormat& f)
{
    return f.floatingPoint ? f.bitsPerSample == 32
                           : (f.bitsPerSample == 8 || f.bitsPerSample == 16 ||
                              f.bitsPerSample == 24 || f.bitsPerSample == 32);
}

// The format chunk whose body starts at `body`: the sound's encoding, channels, rate and
// sample size, each of a kind the app plays, or false with the reason in `why`.
bool readFormatChunk(std::string_view head, std::size_t body, std::uint64_t size, WavFormat& f,
                     std::string& why)
{
    // The fields read here reach up to 16 bytes past `body`, which parseWavHeader has checked; the
    // sub-format lies further on and needs its own check. If it is out of reach, the tag stays
    // kExtensible and is refused below.
    std::uint16_t tag = u16At(head, body);
    if (tag == kExtensible && size >= 40 && body + 26 <= head.size()) {
        tag = u16At(head, body + 24); // the sub-format's first two bytes
    }
    f.floatingPoint = tag == kFloat;
    f.channels = u16At(head, body + 2);
    f.rate = static_cast<int>(u32At(head, body + 4));
    f.bitsPerSample = u16At(head, body + 14);
    const std::uint16_t blockAlign = u16At(head, body + 12);
    if (tag != kPcm && tag != kFloat) {
        why = "is not PCM or floating-point sound";
        return false;
    }
    if (f.channels < 1 || f.channels > 2) {
        why = "has " + std::to_string(f.channels) + " channels, not one or two";
        return false;
    }
    if (f.rate < kMinSoundRate || f.rate > kMaxSoundRate) {
        why = "plays at " + std::to_string(f.rate) + " Hz, outside " +
              std::to_string(kMinSoundRate) + " to " + std::to_string(kMaxSoundRate);
        return false;
    }
    // One sample for all channels must fill exactly the declared block: 2 channels of 16 bits need
    // 4 bytes.
    if (!validBits(f) || blockAlign != f.channels * f.bitsPerSample / 8) {
        why = "has a sample size the app does not play";
        return false;
    }
    return true;
}

} // namespace

std::optional<WavFormat> parseWavHeader(std::string_view head, std::uint64_t fileSize,
                                        std::string& why)
{
    if (head.size() < 12 || head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE") {
        why = "is not a WAV sound";
        return std::nullopt;
    }
    WavFormat f;
    bool haveFormat = false;
    std::size_t at = 12;
    // Only a chunk's 8-byte header has to lie within `head`; the sound data itself may run far
    // beyond it.
    while (at + 8 <= head.size()) {
        const std::string_view id = head.substr(at, 4);
        const std::uint64_t size = u32At(head, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > head.size()) {
                why = "has a WAV format chunk cut short";
                return std::nullopt;
            }
            if (!readFormatChunk(head, body, size, f, why)) {
                return std::nullopt;
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                why = "has its sound data before its format";
                return std::nullopt;
            }
            f.dataOffset = body;
            f.dataBytes = size;
            // Testing `body` first keeps the unsigned subtraction from wrapping round.
            if (body > fileSize || size > fileSize - body) {
                why = "declares more sound data than the file holds";
                return std::nullopt;
            }
            // At the upper limits this is 48000 * 2 * 4 = 384000 bytes a second, so 10 seconds
            // allow 3840000 bytes.
            const std::uint64_t perSecond = static_cast<std::uint64_t>(f.rate) *
                                            static_cast<std::uint64_t>(f.channels) *
                                            static_cast<std::uint64_t>(f.bitsPerSample / 8);
            if (size > perSecond * kMaxSoundSeconds) {
                why = "is longer than " + std::to_string(kMaxSoundSeconds) + " s";
                return std::nullopt;
            }
            return f;
        }
        // Chunks are padded to an even size.
        const std::uint64_t next = body + size + (size & 1);
        // The next header would start past the bytes at hand, so the search ends. A chunk of 5
        // bytes moves on by 8 + 5 + 1 = 14, and even an empty one by 8, so the loop always
        // advances.
        if (next > head.size()) {
            break;
        }
        at = static_cast<std::size_t>(next);
    }
    why = haveFormat ? "has no sound data near its start" : "has no WAV format chunk";
    return std::nullopt;
}

} // namespace su
