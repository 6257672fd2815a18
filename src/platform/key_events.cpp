#include "platform/platform.h"

namespace su {

bool KeyEvents::deliverKeyDown(int keyCode)
{
    KeyEvent e{keyCode, false};
    keyDown.dispatch(e);
    // The system's own Back action: leave the app, unless a handler kept the key.
    if (keyCode == kBackKeyCode && !e.defaultPrevented) {
        app_.exit();
    }
    return e.defaultPrevented;
}

bool KeyEvents::deliverKeyUp(int keyCode)
{
    KeyEvent e{keyCode, false};
    keyUp.dispatch(e);
    return e.defaultPrevented;
}

} // namespace su
