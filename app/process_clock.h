#pragma once

// How long this process has been running, by the kernel's own record of when it began:
// the start time in /proc/self/stat, counted in clock ticks since boot on the boot-time
// clock. It includes everything before main (loading and linking the libraries), which a
// stamp taken in main would miss; its grain is one clock tick (10 ms on most systems).

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace su {

inline std::optional<double> msSinceProcessStart()
{
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (f == nullptr) {
        return std::nullopt;
    }
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // The command name in parentheses may hold spaces; the fields after it do not.
    const char* rest = read ? std::strrchr(line, ')') : nullptr;
    unsigned long long startTicks = 0;
    // After the name come the state (field 3) and 18 more fields before the start time (22).
    if (rest == nullptr ||
        std::sscanf(rest + 1,
                    " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s "
                    "%*s %llu",
                    &startTicks) != 1) {
        return std::nullopt;
    }
    timespec now{};
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0 || ticksPerSecond <= 0) {
        return std::nullopt;
    }
    const double nowMs =
        static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - static_cast<double>(startTicks) * 1e3 / static_cast<double>(ticksPerSecond);
}

// Now on the monotonic clock, to the microsecond: a program that started this one can take
// the same clock just before it did, for a finer figure than the kernel's start time.
inline double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The line both the app and the start-up floor write on standard error at their first
// present, which bench/startup reads.
inline void reportFirstPresent(const char* program)
{
    const double at = monotonicMs();
    if (const auto ms = msSinceProcessStart()) {
        std::fprintf(stderr,
                     "%s: first frame presented %.1f ms after process start, at %.3f ms on the "
                     "monotonic clock\n",
                     program, *ms, at);
    } else {
        std::fprintf(stderr,
                     "%s: first frame presented (process start time unknown), at %.3f ms on the "
                     "monotonic clock\n",
                     program, at);
    }
}

} // namespace su
