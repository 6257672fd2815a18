/*
 * Writes prefixed lines to standard error, debug ones only while a process-wide flag is on.
 */
#include "runtime/log.h"

#include <cstdio>
#include <string>

namespace su {

namespace {
bool g_verbose = false;
}

void setVerboseLog(bool on)
{
    g_verbose = on;
}

bool verboseLog()
{
    return g_verbose;
}

void debugLog(std::string_view line)
{
    if (g_verbose) {
        // The length is passed because a string_view need not end in a null.
        std::fprintf(stderr, "spanish-unit1: %.*s\n", static_cast<int>(line.size()), line.data());
    }
}

void errorLog(std::string_view line)
{
    std::fprintf(stderr, "spanish-unit1: %.*s\n", static_cast<int>(line.size()), line.data());
}

} // namespace su
