#include "platform/seeded_random.h"

namespace su {

double SeededRandom::nextUnit()
{
    // 53 random bits make a double in [0, 1) exactly, independent of the library.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

std::unique_ptr<Random> SeededRandom::lookAhead() const
{
    return std::make_unique<SeededRandom>(*this);
}

} // namespace su
