/*
 * Wires the credits screen on entry, giving its numbered photos one shared click routine that
 * looks up the link by photo number.
 */
#include "screens/credits_screen.h"

#include <string>

#include "course/controls.h"

namespace su {

void CreditsScreen::enter(const ScreenPlace& /*at*/)
{
    navigation_.wireSecondaryScreen("handleOnKeyDownCredit");
    // The photos share one routine; each keeps its own handler name (creditPhoto1Click …).
    static const ControlFamily kPhotos{
        kCreditPhotos,
        [](int n) { return "creditPhoto" + std::to_string(n); },
        [](int n) { return "creditPhoto" + std::to_string(n) + "Click"; },
        {},
        {},
    };
    wireFamily(context_, kPhotos, [this](int n) { openPhotographersPage(n); });
}

void CreditsScreen::openPhotographersPage(int n)
{
    const auto& links = context_.content().creditLinks;
    // Photos count from 1 and links from 0, so photo 14 opens links[13]. A photo beyond the end of
    // the list opens nothing.
    if (n >= 1 && static_cast<std::size_t>(n) <= links.size()) {
        context_.platform().links.open(links[static_cast<std::size_t>(n) - 1]);
    }
}

} // namespace su
