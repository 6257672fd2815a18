#include "backends/sdl/shared_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Function = double (*)(double);

// What a library loaded on demand says when it cannot be used: the library is named with
// the soname it was looked for by, and a missing function by its own name (the first one
// missing, when several are); a function that only some releases have may be missing.
TEST(SharedLibrary, SaysWhichLibraryOrFunctionIsMissing)
{
    struct Case {
        const char* what;
        const char* soname;
        std::vector<const char*> required;
        std::vector<const char*> allowed;
        bool opens;
        std::string problem; // empty: usable
    };
    const Case cases[] = {
        {"every function there", "libm.so.6", {"cos", "sqrt"}, {"su_no_such_function"}, true, ""},
        {"no such library",
         "libsu-no-such-library.so.0",
         {"cos"},
         {},
         false,
         "Maths (libsu-no-such-library.so.0) cannot be loaded"},
        {"a function missing",
         "libm.so.6",
         {"cos", "su_no_such_function", "su_nor_this_one", "sqrt"},
         {},
         true,
         "Maths (libm.so.6) lacks su_no_such_function, which the app uses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        su::SharedLibrary library("Maths", c.soname);
        std::vector<Function> required(c.required.size());
        std::vector<Function> allowed(c.allowed.size());
        for (size_t i = 0; i < c.required.size(); ++i) {
            library.require(required[i], c.required[i]);
        }
        for (size_t i = 0; i < c.allowed.size(); ++i) {
            library.allow(allowed[i], c.allowed[i]);
            EXPECT_EQ(allowed[i], nullptr);
        }
        EXPECT_EQ(library.problem(), c.problem);
        EXPECT_EQ(library.usable(), c.problem.empty());
        for (size_t i = 0; i < c.required.size(); ++i) {
            // The functions that exist are found whenever the library opens.
            const bool exists = std::string(c.required[i]).rfind("su_", 0) != 0;
            EXPECT_EQ(required[i] != nullptr, exists && c.opens) << c.required[i];
        }
    }
    su::SharedLibrary maths("Maths", "libm.so.6");
    Function cosine = nullptr;
    maths.require(cosine, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
}

} // namespace
