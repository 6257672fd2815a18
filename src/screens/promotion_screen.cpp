/*
 * Has the navigation wire what secondary screens share, then wires two buttons of its own: one
 * returns to the main menu, the other opens the store link built from the content's publisher
 * entry.
 */
#include "screens/promotion_screen.h"

#include "course/controls.h"

namespace su {

void PromotionScreen::enter(const ScreenPlace& /*at*/)
{
    navigation_.wireSecondaryScreen("handleOnKeyDownPromo");
    static constexpr Control<PromotionScreen> kControls[] = {
        {"homeMiniButton", "homeButtonClick", &PromotionScreen::goToMainMenu},
        {"androidMarketButton", "androidMarketButtonClick", &PromotionScreen::openPublishersApps},
    };
    wireControls(context_, *this, kControls);
}

void PromotionScreen::goToMainMenu()
{
    navigation_.goToMainMenu();
}

void PromotionScreen::openPublishersApps()
{
    context_.platform().links.open(storeLink(context_.content().storePublisher));
}

} // namespace su
