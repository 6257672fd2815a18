#include "backends/sdl/font_files.h"

#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
// There the font engine comes with the app, linked in: it opens the file itself.
#include "backends/sdl/font_engine.h"
#else
#include "backends/sdl/shared_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#ifndef SU_FREETYPE_SONAME
#define SU_FREETYPE_SONAME "libfreetype.so.6"
#endif

namespace su {

#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)

bool fontFileOpens(const std::string& file, std::string& why)
{
    if (ttf::init() != 0) {
        why = SDL_GetError();
        return false;
    }
    TTF_Font* font = ttf::openFont(file.c_str(), 16);
    if (font == nullptr) {
        why = SDL_GetError();
    }
    ttf::closeFont(font);
    ttf::quit();
    return font != nullptr;
}

#else

namespace {

struct FreeType {
    FreeType()
    {
        library.require(initFreeType, "FT_Init_FreeType");
        library.require(doneFreeType, "FT_Done_FreeType");
        library.require(newFace, "FT_New_Face");
        library.require(doneFace, "FT_Done_Face");
        library.require(setCharSize, "FT_Set_Char_Size");
        library.require(selectSize, "FT_Select_Size");
        library.allow(errorString, "FT_Error_String"); // absent from older releases
    }

    SharedLibrary library{"FreeType", SU_FREETYPE_SONAME};
    FT_Error (*initFreeType)(FT_Library*) = nullptr;
    FT_Error (*doneFreeType)(FT_Library) = nullptr;
    FT_Error (*newFace)(FT_Library, const char*, FT_Long, FT_Face*) = nullptr;
    FT_Error (*doneFace)(FT_Face) = nullptr;
    FT_Error (*setCharSize)(FT_Face, FT_F26Dot6, FT_F26Dot6, FT_UInt, FT_UInt) = nullptr;
    FT_Error (*selectSize)(FT_Face, FT_Int) = nullptr;
    const char* (*errorString)(FT_Error) = nullptr;
};

// Loaded the first time it is asked for, from whichever thread, and kept for the rest of
// the run.
const FreeType& freeType()
{
    static const FreeType loaded;
    return loaded;
}

std::string errorText(const FreeType& ft, FT_Error error)
{
    const char* text = ft.errorString != nullptr ? ft.errorString(error) : nullptr;
    return text != nullptr ? text : "FreeType error " + std::to_string(error);
}

} // namespace

bool fontFileOpens(const std::string& file, std::string& why)
{
    const FreeType& loaded = freeType();
    if (!loaded.library.usable()) {
        why = loaded.library.problem();
        return false;
    }
    const FreeType* ft = &loaded;
    FT_Library library = nullptr;
    if (const FT_Error e = ft->initFreeType(&library); e != 0) {
        why = errorText(*ft, e);
        return false;
    }
    FT_Face face = nullptr;
    FT_Error e = ft->newFace(library, file.c_str(), 0, &face);
    if (e == 0) {
        // The size the text renderer sets first: a scalable face at 16 points, a bitmap
        // face at its first strike.
        e = FT_IS_SCALABLE(face) ? ft->setCharSize(face, 0, 16 * 64, 0, 0)
                                 : ft->selectSize(face, 0);
        ft->doneFace(face);
    }
    if (e != 0) {
        why = errorText(*ft, e);
    }
    ft->doneFreeType(library);
    return e == 0;
}

#endif

} // namespace su
