/*
 * Sets up the glossary frame: the shared secondary-screen wiring first, then a hint button whose
 * click does nothing.
 */
#include "screens/one_page_glossary_screen.h"

#include "course/controls.h"

namespace su {

void OnePageGlossaryScreen::enter(const ScreenPlace& /*at*/)
{
    navigation_.wireSecondaryScreen("");
    static constexpr Control<OnePageGlossaryScreen> kControls[] = {
        {"hintButton", "hintButtonClick", &OnePageGlossaryScreen::ignoreHintTap},
    };
    wireControls(context_, *this, kControls);
}

} // namespace su
