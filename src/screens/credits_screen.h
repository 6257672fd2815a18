#pragma once

// The credits screen, reached through About in the options sheet: each of the fourteen
// photos opens its photographer's page.

#include "course/course_context.h"
#include "course/navigation.h"

namespace su {

inline constexpr int kCreditPhotos = 14;

class CreditsScreen {
public:
    CreditsScreen(CourseContext& context, Navigation& navigation)
        : context_(context), navigation_(navigation)
    {
    }

    void entry();

private:
    void creditPhotoClick(int n);

    CourseContext& context_;
    Navigation& navigation_;
};

} // namespace su
