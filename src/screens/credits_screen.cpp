#include "screens/credits_screen.h"

#include <string>

namespace su {

void CreditsScreen::entry()
{
    navigation_.wireSecondaryScreen("handleOnKeyDownCredit");
    // The photos share one routine; each keeps its own handler name (creditPhoto1Click …).
    for (int n = 1; n <= kCreditPhotos; ++n) {
        const std::string button = "creditPhoto" + std::to_string(n);
        context_.onClick(button, button + "Click", [this, n] { creditPhotoClick(n); });
    }
}

void CreditsScreen::creditPhotoClick(int n)
{
    const auto& links = context_.content().creditLinks;
    if (n >= 1 && static_cast<std::size_t>(n) <= links.size()) {
        context_.platform().links.open(links[static_cast<std::size_t>(n) - 1]);
    }
}

} // namespace su
