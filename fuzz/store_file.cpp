// The lesson store's file as anything might have left it. Reading it must never go wrong,
// and whatever reads as a store must be written back in a form that reads as the same
// values: a store that survives one flush survives every later one.

#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/file_shared_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto values = su::decodeStoreValues(text);
    if (!values) {
        return 0;
    }
    const std::string written = su::encodeStoreValues(*values);
    const auto again = su::decodeStoreValues(written);
    if (!again || *again != *values || su::encodeStoreValues(*again) != written) {
        __builtin_trap();
    }
    for (const auto& [key, value] : *values) {
        (void)su::storeTruthy(value);
        (void)su::storeToInt(value);
    }
    return 0;
}
