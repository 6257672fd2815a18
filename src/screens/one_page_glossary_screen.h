#pragma once

// The one-page glossary on its own frame: Home, and a hint control that does nothing.
// It has no Back handler.

#include "course/course_context.h"
#include "course/navigation.h"

namespace su {

class OnePageGlossaryScreen {
public:
    OnePageGlossaryScreen(CourseContext& context, Navigation& navigation)
        : context_(context), navigation_(navigation)
    {
    }

    void entry();

private:
    void hintButtonClick() {}

    CourseContext& context_;
    Navigation& navigation_;
};

} // namespace su
