#pragma once

// A screen's controls as a table: each row is a path on stage, the name of its click
// handler, the screen's routine that the tap runs and, where the control has them, the
// names of its roll-over and roll-out handlers. Adding a control to a screen is adding a
// row and the routine.

#include <cstddef>

#include "course/course_context.h"

namespace su {

template <class Screen> struct Control {
    const char* path;
    const char* click;
    void (Screen::*tap)();
    const char* rollOver = nullptr;
    const char* rollOut = nullptr;
};

template <class Screen, std::size_t N>
void wireControls(CourseContext& context, Screen& screen, const Control<Screen> (&controls)[N])
{
    for (const auto& c : controls) {
        context.onClick(c.path, c.click, [&screen, tap = c.tap] { (screen.*tap)(); });
        if (c.rollOver != nullptr) {
            context.onRoll(c.path, c.rollOver, c.rollOut);
        }
    }
}

} // namespace su
