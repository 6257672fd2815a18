#pragma once

// What the screens outside the lessons share: the context they work in and the ways back
// to the main menu, which each wires on entry.

#include "course/course_context.h"
#include "course/navigation.h"
#include "course/screen.h"

namespace su {

class SecondaryScreen : public Screen {
protected:
    SecondaryScreen(CourseContext& context, Navigation& navigation)
        : context_(context), navigation_(navigation)
    {
    }

    CourseContext& context_;
    Navigation& navigation_;
};

} // namespace su
