#pragma once

// Keyboard use for a learner without a touch screen or a mouse: Tab and Shift+Tab walk a
// focus over the controls the screen shows, in reading order; Enter and Space tap the
// focused control; Left and Right turn the glossary's pages. Everything reaches the app as
// the same taps and swipes a finger makes. The focus belongs to the window alone: the
// display list, and so the drive protocol, never sees it.

#include <SDL2/SDL_keyboard.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "runtime/display.h"

namespace su {

// What a key press means for keyboard use, before the app sees it as a key code.
enum class FocusKey {
    None,           // not a focus key: the app gets it as before
    Next,           // Tab
    Previous,       // Shift+Tab
    Activate,       // Enter, keypad Enter, Space
    SwipeToNext,    // Right: the page to the right, as a swipe to the left
    SwipeToPrevious // Left
};
[[nodiscard]] FocusKey focusKeyFor(SDL_Keycode sym, Uint16 mod);

// The controls a tap can reach now, in reading order: top to bottom, then left to right,
// the topmost first where they overlap. A control counts when it shows (visible, not fully
// transparent) and a tap at its centre, on the stage, lands on it and not on something
// above it, so an open instruction overlay leaves only its own controls.
[[nodiscard]] std::vector<DisplayObject*> focusOrder(DisplayObject& root);

// The ring around a focused control, in stage points.
struct FocusRingShape {
    double x = 0, y = 0, width = 0, height = 0;
    double radius = 0;
    double strokeWidth = 0;
};
inline constexpr Color kFocusRingColor{0xf9, 0xb2, 0x33, 0xff};
[[nodiscard]] FocusRingShape focusRingShape(const DisplayObject& control);

class KeyboardFocus {
public:
    // Acts on a focus key. Returns nothing when the key should reach the app as before
    // (not a focus key, or Enter and Space with nothing focused); otherwise whether what
    // the window shows may have changed.
    std::optional<bool> handle(FocusKey key, bool repeat, DisplayObject& root, Gestures& gestures);

    // The focused control while it is still on the same screen and reachable by a tap;
    // otherwise the focus is dropped and this is null.
    [[nodiscard]] DisplayObject* current(DisplayObject& root);
    void clear();

private:
    bool move(DisplayObject& root, int step);
    [[nodiscard]] bool sameScreen(const DisplayObject& root) const;

    std::weak_ptr<DisplayObject> focused_;
    // The root's children when the focus was set. A change of screen creates or discards
    // some of them, so a different list means another screen and a dropped focus.
    std::vector<std::weak_ptr<DisplayObject>> screen_;
};

} // namespace su
