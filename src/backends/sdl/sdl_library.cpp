#include "backends/sdl/sdl_library.h"

#include "backends/sdl/shared_library.h"

#include <SDL2/SDL.h>

#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
// There SDL2 comes with the app, linked in.
#define SU_SDL_LINKED 1
#else
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#endif

#ifndef SU_SDL2_SONAME
#define SU_SDL2_SONAME "libSDL2-2.0.so.0"
#endif

namespace su::sdl {

#if defined(SU_SDL_LINKED)

bool loadLibrary(std::string* /*why*/)
{
    return true;
}

#else

namespace {

// SDL2's own function for each one the program calls, found once SDL2 is loaded.
struct Functions {
#define SU_SDL_FUNCTION(ret, name, params, args) decltype(&::name) name = nullptr;
#include "backends/sdl/sdl_functions.h"
#undef SU_SDL_FUNCTION
    decltype(&::SDL_GetError) SDL_GetError = nullptr;
    decltype(&::SDL_SetError) SDL_SetError = nullptr;
};

struct Library {
    std::once_flag once;
    std::atomic<bool> loaded = false; // set once, inside `once`
    std::string failure;
    Functions functions;
};

Library& library()
{
    static Library lib;
    return lib;
}

void load(Library& lib)
{
    // Never closed: SDL2_ttf and SDL2_image, opened later, use the same copy.
    static SharedLibrary shared("SDL2", SU_SDL2_SONAME);
    Functions& f = lib.functions;
#define SU_SDL_FUNCTION(ret, name, params, args) shared.require(f.name, #name);
#include "backends/sdl/sdl_functions.h"
#undef SU_SDL_FUNCTION
    shared.require(f.SDL_GetError, "SDL_GetError");
    shared.require(f.SDL_SetError, "SDL_SetError");
    lib.loaded = shared.usable();
    if (!lib.loaded) {
        lib.failure = shared.problem() + "; install the SDL2 library (libsdl2-2.0-0)";
    }
}

// SDL2's functions, loading SDL2 on the first call. Without SDL2 a call cannot go on, and no
// answer of its own would be right for every function: the program says why and ends, as it
// would have had the system's loader not found SDL2 at start.
const Functions& functions()
{
    Library& lib = library();
    std::call_once(lib.once, [&lib] { load(lib); });
    if (!lib.loaded) {
        std::fprintf(stderr, "spanish-unit1: %s\n", lib.failure.c_str());
        std::_Exit(EXIT_FAILURE);
    }
    return lib.functions;
}

// SDL2's functions when SDL2 is in the process, loaded by the program or under a library that
// needs it (SDL2_ttf, SDL2_image); none otherwise, and SDL2 is not loaded for the asking.
const Functions* functionsIfLoaded()
{
    Library& lib = library();
    if (lib.loaded) {
        return &lib.functions;
    }
    if (void* present = ::dlopen(SU_SDL2_SONAME, RTLD_NOW | RTLD_NOLOAD); present != nullptr) {
        ::dlclose(present); // only the count taken just now; SDL2 stays
        std::call_once(lib.once, [&lib] { load(lib); });
    }
    return lib.loaded ? &lib.functions : nullptr;
}

// The error a failed call left while SDL2 is not in the process (a library under SDL2 that
// cannot be loaded says why there), kept for each thread as SDL2 keeps its own.
thread_local std::string errorWithoutSdl;

} // namespace

bool loadLibrary(std::string* why)
{
    Library& lib = library();
    std::call_once(lib.once, [&lib] { load(lib); });
    if (!lib.loaded && why != nullptr) {
        *why = lib.failure;
    }
    return lib.loaded;
}

#endif

} // namespace su::sdl

#if !defined(SU_SDL_LINKED)

// The program's own definitions of the SDL functions it calls, each passing the call on.
extern "C" {

#define SU_SDL_FUNCTION(ret, name, params, args)                                                   \
    ret SDLCALL name params                                                                        \
    {                                                                                              \
        return su::sdl::functions().name args;                                                     \
    }
#include "backends/sdl/sdl_functions.h"
#undef SU_SDL_FUNCTION

// The error's text needs no SDL2: setting or reading it loads nothing.
int SDLCALL SDL_SetError(SDL_PRINTF_FORMAT_STRING const char* fmt, ...)
{
    char message[1024];
    va_list list;
    va_start(list, fmt);
    std::vsnprintf(message, sizeof message, fmt, list);
    va_end(list);
    if (const auto* f = su::sdl::functionsIfLoaded()) {
        return f->SDL_SetError("%s", message);
    }
    su::sdl::errorWithoutSdl = message;
    return -1;
}

const char* SDLCALL SDL_GetError(void)
{
    if (const auto* f = su::sdl::functionsIfLoaded()) {
        return f->SDL_GetError();
    }
    return su::sdl::errorWithoutSdl.c_str();
}
}

#endif
