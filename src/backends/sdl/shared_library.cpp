#include "backends/sdl/shared_library.h"

#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
// There the libraries come with the app, linked in: nothing is opened by name.
#else
#include <dlfcn.h>

namespace su {

SharedLibrary::SharedLibrary(const char* name, const char* soname)
    : label_(std::string(name) + " (" + soname + ")"),
      handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{
    if (handle_ == nullptr) {
        problem_ = label_ + " cannot be loaded";
    }
}

void* SharedLibrary::lookUp(const char* symbol, bool required)
{
    void* found = handle_ != nullptr ? dlsym(handle_, symbol) : nullptr;
    if (found == nullptr && required && problem_.empty()) {
        problem_ = label_ + " lacks " + symbol + ", which the app uses";
    }
    return found;
}

} // namespace su
#endif
