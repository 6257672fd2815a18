#pragma once

// The course's times as the tests wait for them, from the constants the app is built on,
// so that a change of one fails only the tests about it.

#include <cstdint>
#include <string>

#include "course/phrase_player.h"
#include "lesson/picture_quiz.h"
#include "lesson/reading_quiz.h"
#include "screens/main_menu_screen.h"

namespace su::test {

// From the main menu's first entry until its splash is gone: it stands, then fades.
inline constexpr std::int64_t kSplashOverMs =
    kSplashMs + static_cast<std::int64_t>(kSplashFadeSeconds * 1000);

// The drive command that waits `ms`.
inline std::string waitCommand(std::int64_t ms)
{
    return "wait " + std::to_string(ms);
}

} // namespace su::test
