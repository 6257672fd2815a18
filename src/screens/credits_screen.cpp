#include "shell/course_timeline.h"

namespace su {

void CourseTimeline::creditsEntry()
{
    wireSecondaryScreen("handleOnKeyDownCredit");
    for (int n = 1; n <= 14; ++n) {
        const std::string button = "creditPhoto" + std::to_string(n);
        onClick(button, button + "Click", [this, n] { creditPhotoClick(n); });
    }
}

void CourseTimeline::creditPhotoClick(int n)
{
    const auto& links = content_.creditLinks;
    if (n >= 1 && static_cast<std::size_t>(n) <= links.size()) {
        platform_.links.open(links[static_cast<std::size_t>(n) - 1]);
    }
}

} // namespace su
