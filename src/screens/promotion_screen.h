#pragma once

// The promotion screen after the last lesson: the publisher's other apps in the store,
// and Home in two sizes.

#include "course/secondary_screen.h"

namespace su {

class PromotionScreen : public SecondaryScreen {
public:
    PromotionScreen(CourseContext& context, Navigation& navigation)
        : SecondaryScreen(context, navigation)
    {
    }

    void enter(const ScreenPlace& at) override;

private:
    void goToMainMenu();
    void openPublishersApps();
};

} // namespace su
