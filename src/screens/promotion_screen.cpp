#include "content/course_content.h"
#include "shell/course_timeline.h"

namespace su {

std::string storeLink(const std::string& publisher)
{
    return "market://search?q=pub:" + publisher;
}

void CourseTimeline::promoEntry()
{
    wireSecondaryScreen("handleOnKeyDownPromo");
    onClick("homeMiniButton", "homeButtonClick", [this] { homeButtonClick(); });
    onClick("androidMarketButton", "androidMarketButtonClick",
            [this] { androidMarketButtonClick(); });
}

void CourseTimeline::androidMarketButtonClick()
{
    platform_.links.open(storeLink(content_.storePublisher));
}

} // namespace su
