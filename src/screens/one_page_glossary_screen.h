#pragma once

// The one-page glossary on its own frame: Home, and a hint control that does nothing.
// It has no Back handler.

#include "course/secondary_screen.h"

namespace su {

class OnePageGlossaryScreen : public SecondaryScreen {
public:
    OnePageGlossaryScreen(CourseContext& context, Navigation& navigation)
        : SecondaryScreen(context, navigation)
    {
    }

    void enter(const ScreenPlace& at) override;

private:
    void ignoreHintTap() {}
};

} // namespace su
