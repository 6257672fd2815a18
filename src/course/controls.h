#pragma once

// A screen's controls as a table: each row is a path on stage, the name of its click
// handler, the screen's routine that the tap runs and, where the control has them, the
// names of its roll-over and roll-out handlers. Adding a control to a screen is adding a
// row and the routine. Like controls (the lesson tiles, the answer buttons, the credit
// photos) form a family: one routine for all, told which member was tapped, with each
// member's paths and handler names made from its number.

#include <cstddef>
#include <functional>
#include <string>

#include "content/catalogue.h"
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

struct ControlFamily {
    using Name = std::function<std::string(int)>;
    int count;     // members 1 to count
    Name path;     // where member n stands
    Name click;    // the name of member n's click handler
    Name rollOver; // empty when the members have no roll handlers
    Name rollOut;
};

inline void wireFamily(CourseContext& context, const ControlFamily& family,
                       const std::function<void(int)>& tap)
{
    for (int n = 1; n <= family.count; ++n) {
        const std::string path = family.path(n);
        context.onClick(path, family.click(n), [tap, n] { tap(n); });
        if (family.rollOver) {
            context.onRoll(path, family.rollOver(n), family.rollOut(n));
        }
    }
}

// The meaning of a phrase that names another form of it ("To a stranger: ¿Cómo está
// usted?") plays that form's recording when tapped; any other meaning takes no taps.
inline void wireMeaningNote(CourseContext& context, const PhraseEntry& phrase)
{
    context.offClick("meaningText", "meaningTextClick");
    if (phrase.hasOtherForm()) {
        context.onClick("meaningText", "meaningTextClick", [&context, sound = phrase.other.sound] {
            context.platform().audio.play(sound);
        });
    }
}

} // namespace su
