// The review schedule's file as anything might have left it. Reading it must never go
// wrong, and whatever reads as a schedule must be written back as text that reads as the
// same schedule and is written the same again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/review_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto record = su::decodeReviewRecord(text, why);
    if (!record) {
        if (why.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    const std::string written = su::encodeReviewRecord(*record);
    const auto again = su::decodeReviewRecord(written, why);
    if (!again || !(*again == *record) || su::encodeReviewRecord(*again) != written) {
        __builtin_trap();
    }
    return 0;
}
