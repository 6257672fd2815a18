#pragma once

#include <string>

namespace su::sdl {

// SDL2 is loaded by the program when it first needs it (a window, a sound device, a
// screenshot), not when the program starts: a drive-mode run that takes no screenshot never
// maps SDL2 and the fifty libraries under it. Every SDL function the program calls loads it on
// first use; this loads it ahead, and says why when it cannot, so that a caller can report the
// failure its own way. True once SDL2 is loaded; false, with the reason in *why, when it is
// missing or lacks a function the program calls. Safe from any thread.
bool loadLibrary(std::string* why);

} // namespace su::sdl
