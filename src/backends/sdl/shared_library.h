#pragma once

// A shared library the program opens itself, by its soname, when it is first needed
// rather than when the program starts: the font engine, FreeType, fontconfig and SDL_image
// each bring a chain of libraries that many runs never use. Each user keeps one such
// library for the rest of the run (a function-local static, so that the first use from
// any thread opens it once), looks up the functions it calls, and says why it cannot use
// it in the words of problem().

#include <string>

namespace su {

class SharedLibrary {
public:
    // Opens `soname` with every symbol bound now, kept out of the global namespace.
    // `name` is the library as a learner or a packager knows it ("SDL2_ttf").
    SharedLibrary(const char* name, const char* soname);
    // The library stays open: the functions looked up in it may be called until the end.
    ~SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Looks up `symbol` into `out`; a null pointer when it is missing, and then the
    // library counts as unusable (the first such symbol is the one problem() names).
    template <typename F> void require(F& out, const char* symbol)
    {
        out = reinterpret_cast<F>(lookUp(symbol, true));
    }
    // The same for a function that only some releases have; its absence leaves the
    // library usable.
    template <typename F> void allow(F& out, const char* symbol)
    {
        out = reinterpret_cast<F>(lookUp(symbol, false));
    }

    // True when the library opened and every required function was found.
    bool usable() const { return problem_.empty(); }
    // Empty when usable; otherwise "SDL2_ttf (libSDL2_ttf-2.0.so.0) cannot be loaded" or
    // "SDL2_ttf (libSDL2_ttf-2.0.so.0) lacks TTF_SetFontSize, which the app uses".
    const std::string& problem() const { return problem_; }

private:
    void* lookUp(const char* symbol, bool required);

    std::string label_;
    void* handle_ = nullptr;
    std::string problem_;
};

} // namespace su
