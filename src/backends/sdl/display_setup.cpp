#include "backends/sdl/display_setup.h"

#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <glob.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace su {

namespace {

constexpr double kScreenShare = 0.9; // of the usable display area the window starts at

bool setTo(const char* name, std::initializer_list<const char*> values)
{
    const char* value = SDL_getenv(name);
    if (value == nullptr) {
        return false;
    }
    return std::any_of(values.begin(), values.end(),
                       [&](const char* v) { return SDL_strcasecmp(value, v) == 0; });
}

// Mesa's switches that put OpenGL on the processor.
bool softwareAskedFor()
{
    const char* always = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
    if (always != nullptr && *always != '\0' && std::strcmp(always, "0") != 0 &&
        SDL_strcasecmp(always, "false") != 0) {
        return true;
    }
    return setTo("GALLIUM_DRIVER", {"llvmpipe", "softpipe", "swrast"}) ||
           setTo("MESA_LOADER_DRIVER_OVERRIDE", {"swrast", "kms_swrast"});
}

// A GPU's drivers draw through a render node or the vendor's own device files.
bool hasGraphicsDevice()
{
    for (const char* pattern : {"/dev/dri/renderD*", "/dev/dri/card*", "/dev/nvidia[0-9]*"}) {
        glob_t found{};
        const bool any = glob(pattern, GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
        globfree(&found);
        if (any) {
            return true;
        }
    }
    return false;
}

// On X11, GL reaches a GPU only through the server's DRI3 or DRI2 (Mesa) or the vendor's
// own extension; a server without them (Xvfb, Xvnc, a remote display) leaves Mesa to draw
// on the processor. SDL has Xlib loaded already; it is looked up, not loaded again.
bool x11OffersDirectRendering(SDL_Window* window)
{
#if !defined(SDL_VIDEO_DRIVER_X11)
    (void)window; // an SDL without X11 (the browser's): the graphics device decides
    return true;
#else
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return true; // not X11: the graphics device decides
    }
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) {
        return true;
    }
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    auto* query = reinterpret_cast<QueryExtension>(dlsym(xlib, "XQueryExtension"));
    bool direct = query == nullptr;
    for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0;
        int event = 0;
        int error = 0;
        if (!direct && query(info.info.x11.display, name, &opcode, &event, &error) != 0) {
            direct = true;
        }
    }
    dlclose(xlib);
    return direct;
#endif
}

int rendererIndex(const char* name)
{
    const int count = SDL_GetNumRenderDrivers();
    for (int i = 0; i < count; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

void setDisplayHints()
{
    // The desktop matches the window to its launcher (and its icon) by this name, which is
    // the desktop entry's; a name set in the environment still wins.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", "io.github.spanishunit1.SpanishUnit1", 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "io.github.spanishunit1.SpanishUnit1", 0);
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // A click that focuses the window also counts, as it does on a phone's screen.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The software renderer draws into the window's own surface; the system's shared image
    // shows it faster than a GL texture uploaded anew every frame would.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Draws go to the renderer in batches even when a renderer is asked for by name (SDL
    // then sends each draw on its own, in case the program calls OpenGL itself, which this
    // one never does): a frame is a few hundred texture copies.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
}

SDL_Point startingWindowSize(double stageWidth, double stageHeight)
{
    SDL_Point size{static_cast<int>(stageWidth), static_cast<int>(stageHeight)};
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const double s =
            std::min(usable.h * kScreenShare / stageHeight, usable.w * kScreenShare / stageWidth);
        size.x = static_cast<int>(std::lround(stageWidth * s));
        size.y = static_cast<int>(std::lround(stageHeight * s));
    }
    return size;
}

bool openGlIsSoftware(SDL_Window* window)
{
    return softwareAskedFor() || !hasGraphicsDevice() || !x11OffersDirectRendering(window);
}

SDL_Renderer* createRendererForMachine(SDL_Window* window)
{
    SDL_Renderer* renderer = nullptr;
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if ((asked == nullptr || *asked == '\0') && openGlIsSoftware(window)) {
        if (const int software = rendererIndex("software"); software >= 0) {
            renderer = SDL_CreateRenderer(window, software, SDL_RENDERER_SOFTWARE);
        }
    }
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

bool isSoftwareRenderer(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    return renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
           info.name != nullptr && std::strcmp(info.name, "software") == 0;
}

} // namespace su
