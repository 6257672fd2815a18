#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "platform/platform.h"

namespace su {

// A uniform random real in [0, 1) from a 64-bit Mersenne Twister, computed the same way
// on every machine so that a seed replays a run exactly.
class SeededRandom : public Random {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    double nextUnit() override;
    [[nodiscard]] std::unique_ptr<Random> lookAhead() const override;

private:
    std::mt19937_64 engine_;
};

} // namespace su
