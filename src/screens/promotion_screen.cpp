#include "screens/promotion_screen.h"

#include "course/controls.h"

namespace su {

void PromotionScreen::enter(const ScreenPlace& /*at*/)
{
    navigation_.wireSecondaryScreen("handleOnKeyDownPromo");
    static constexpr Control<PromotionScreen> kControls[] = {
        {"homeMiniButton", "homeButtonClick", &PromotionScreen::homeButtonClick},
        {"androidMarketButton", "androidMarketButtonClick",
         &PromotionScreen::androidMarketButtonClick},
    };
    wireControls(context_, *this, kControls);
}

void PromotionScreen::homeButtonClick()
{
    navigation_.homeButtonClick();
}

void PromotionScreen::androidMarketButtonClick()
{
    context_.platform().links.open(storeLink(context_.content().storePublisher));
}

} // namespace su
