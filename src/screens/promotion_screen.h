#pragma once

// The promotion screen after the last lesson: the publisher's other apps in the store,
// and Home in two sizes.

#include "course/course_context.h"
#include "course/navigation.h"

namespace su {

class PromotionScreen {
public:
    PromotionScreen(CourseContext& context, Navigation& navigation)
        : context_(context), navigation_(navigation)
    {
    }

    void entry();

private:
    void homeButtonClick();
    void androidMarketButtonClick();

    CourseContext& context_;
    Navigation& navigation_;
};

} // namespace su
