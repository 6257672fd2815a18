#pragma once

// The credits screen, reached through About in the options sheet: each of the fourteen
// photos opens its photographer's page.

#include "course/secondary_screen.h"

namespace su {

inline constexpr int kCreditPhotos = 14;

class CreditsScreen : public SecondaryScreen {
public:
    CreditsScreen(CourseContext& context, Navigation& navigation)
        : SecondaryScreen(context, navigation)
    {
    }

    void enter(const ScreenPlace& at) override;

private:
    void openPhotographersPage(int n);
};

} // namespace su
