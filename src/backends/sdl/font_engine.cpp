/*
 * Passes each su::ttf call on to SDL2_ttf, either straight to the linked library or, in the other
 * builds, through function pointers looked up in a shared library at first use. In the second form
 * one Engine object holds the library and its pointers for the whole process, and each wrapper
 * asks usable() for it before calling anything. Without a usable library a wrapper returns its own
 * failure value or does nothing, while load(), init() and openFont() also put the reason on SDL's
 * error. init() must succeed before a font is opened, as SDL2_ttf requires.
 */
#include "backends/sdl/font_engine.h"

#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
// There SDL2_ttf comes with the app, linked in.
#define SU_TTF_LINKED 1
#else
#include "backends/sdl/shared_library.h"
#endif

#ifndef SU_SDL2_TTF_SONAME
// A build may define this name itself; only the branch that loads the library at run time reads
// it.
#define SU_SDL2_TTF_SONAME "libSDL2_ttf-2.0.so.0"
#endif

namespace su::ttf {

#if defined(SU_TTF_LINKED)

bool load()
{
    return true;
}

int init()
{
    return TTF_Init();
}

void quit()
{
    TTF_Quit();
}

TTF_Font* openFont(const char* file, int pointSize)
{
    return TTF_OpenFont(file, pointSize);
}

void closeFont(TTF_Font* font)
{
    TTF_CloseFont(font);
}

int fontHeight(const TTF_Font* font)
{
    return TTF_FontHeight(font);
}

void setFontHinting(TTF_Font* font, int hinting)
{
    TTF_SetFontHinting(font, hinting);
}

int setFontSize(TTF_Font* font, int pointSize)
{
    return TTF_SetFontSize(font, pointSize);
}

void setFontStyle(TTF_Font* font, int style)
{
    TTF_SetFontStyle(font, style);
}

int sizeUtf8(TTF_Font* font, const char* text, int* w, int* h)
{
    return TTF_SizeUTF8(font, text, w, h);
}

SDL_Surface* renderUtf8Blended(TTF_Font* font, const char* text, SDL_Color fg)
{
    return TTF_RenderUTF8_Blended(font, text, fg);
}

SDL_version linkedVersion()
{
    return *TTF_Linked_Version();
}

#else

namespace {

// Inside this struct names such as init and openFont mean the pointer members, not the su::ttf
// functions around them. The initialisers below run before the constructor's body, so the pointers
// start null and the library exists by the first require().
struct Engine {
    Engine()
    {
        library.require(init, "TTF_Init");
        library.require(quit, "TTF_Quit");
        library.require(openFont, "TTF_OpenFont");
        library.require(closeFont, "TTF_CloseFont");
        library.require(fontHeight, "TTF_FontHeight");
        library.require(setFontHinting, "TTF_SetFontHinting");
        library.require(setFontSize, "TTF_SetFontSize");
        library.require(setFontStyle, "TTF_SetFontStyle");
        library.require(sizeUtf8, "TTF_SizeUTF8");
        library.require(renderUtf8Blended, "TTF_RenderUTF8_Blended");
        library.require(linkedVersion, "TTF_Linked_Version");
    }

    SharedLibrary library{"SDL2_ttf", SU_SDL2_TTF_SONAME};
    int (*init)() = nullptr;
    void (*quit)() = nullptr;
    TTF_Font* (*openFont)(const char*, int) = nullptr;
    void (*closeFont)(TTF_Font*) = nullptr;
    int (*fontHeight)(const TTF_Font*) = nullptr;
    void (*setFontHinting)(TTF_Font*, int) = nullptr;
    int (*setFontSize)(TTF_Font*, int) = nullptr;
    void (*setFontStyle)(TTF_Font*, int) = nullptr;
    int (*sizeUtf8)(TTF_Font*, const char*, int*, int*) = nullptr;
    SDL_Surface* (*renderUtf8Blended)(TTF_Font*, const char*, SDL_Color) = nullptr;
    const SDL_version* (*linkedVersion)() = nullptr;
};

// Loaded the first time it is asked for, from whichever thread, and kept for the rest of
// the run.
const Engine& engine()
{
    // A local static is built once even when several threads arrive together, the others waiting
    // for it. A failed load is kept like a good one, so later calls do not try again.
    static const Engine loaded;
    return loaded;
}

// The engine when every function the app uses is there; none otherwise.
const Engine* usable()
{
    const Engine& e = engine();
    return e.library.usable() ? &e : nullptr;
}

} // namespace

bool load()
{
    if (usable() != nullptr) {
        return true;
    }
    // The reason goes through "%s" so that a percent sign in it is not read as a format.
    SDL_SetError("%s", engine().library.problem().c_str());
    return false;
}

int init()
{
    const Engine* e = usable();
    if (e == nullptr) {
        SDL_SetError("%s", engine().library.problem().c_str());
        return -1;
    }
    return e->init();
}

void quit()
{
    // Ends SDL2_ttf's own state only; the shared library stays mapped, so init() can be called
    // again.
    if (const Engine* e = usable()) {
        e->quit();
    }
}

TTF_Font* openFont(const char* file, int pointSize)
{
    const Engine* e = usable();
    if (e == nullptr) {
        SDL_SetError("%s", engine().library.problem().c_str());
        return nullptr;
    }
    return e->openFont(file, pointSize);
}

void closeFont(TTF_Font* font)
{
    // A null font is passed over here, before SDL2_ttf is reached.
    if (const Engine* e = usable(); e != nullptr && font != nullptr) {
        e->closeFont(font);
    }
}

int fontHeight(const TTF_Font* font)
{
    const Engine* e = usable();
    return e != nullptr ? e->fontHeight(font) : 0;
}

void setFontHinting(TTF_Font* font, int hinting)
{
    if (const Engine* e = usable()) {
        e->setFontHinting(font, hinting);
    }
}

int setFontSize(TTF_Font* font, int pointSize)
{
    const Engine* e = usable();
    return e != nullptr ? e->setFontSize(font, pointSize) : -1;
}

void setFontStyle(TTF_Font* font, int style)
{
    if (const Engine* e = usable()) {
        e->setFontStyle(font, style);
    }
}

int sizeUtf8(TTF_Font* font, const char* text, int* w, int* h)
{
    const Engine* e = usable();
    // On this -1 neither w nor h is written, so a caller must check the result before using them.
    return e != nullptr ? e->sizeUtf8(font, text, w, h) : -1;
}

SDL_Surface* renderUtf8Blended(TTF_Font* font, const char* text, SDL_Color fg)
{
    const Engine* e = usable();
    return e != nullptr ? e->renderUtf8Blended(font, text, fg) : nullptr;
}

SDL_version linkedVersion()
{
    const Engine* e = usable();
    // SDL2_ttf returns a pointer to its own version record; the caller gets a copy.
    return e != nullptr ? *e->linkedVersion() : SDL_version{0, 0, 0};
}

#endif

} // namespace su::ttf
