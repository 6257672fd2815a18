#pragma once

// Keyboard use for a learner without a touch screen or a mouse: Tab and Shift+Tab walk a
// focus over the controls the screen shows, in reading order; Enter and Space tap the
// focused control; the arrows move it to the control beside it (among a question's answers,
// round from one end to the other), and Left and Right turn the glossary's pages. Once the
// keyboard is in use, each new screen or box starts with the focus on its main action.
// Escape closes the box on top. Everything reaches the app as the same taps and swipes a
// finger makes. The focus belongs to the window alone: the display list, and so the drive
// protocol, never sees it.

#include <SDL2/SDL_keyboard.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "runtime/display.h"

namespace su {

// What a key press means for keyboard use, before the app sees it as a key code.
enum class FocusKey {
    None,            // not a focus key: the app gets it as before
    Next,            // Tab
    Previous,        // Shift+Tab
    Activate,        // Enter, keypad Enter: with nothing focused, shows where the focus starts
    Press,           // Space: taps the focused control; with nothing focused, the app's key
    SwipeToNext,     // Right: the page to the right, as a swipe to the left, or the focus right
    SwipeToPrevious, // Left
    Up,              // the focus to the control above
    Down,            // the focus to the control below
    CloseBox         // Escape: taps what closes the box on top; with none open, Back
};
[[nodiscard]] FocusKey focusKeyFor(SDL_Keycode sym, Uint16 mod);

// The controls a tap can reach now, in reading order: top to bottom, then left to right,
// the topmost first where they overlap. A control counts when it shows (visible, not fully
// transparent) and a tap at its centre, on the stage, lands on it and not on something
// above it, so an open instruction overlay leaves only its own controls.
[[nodiscard]] std::vector<DisplayObject*> focusOrder(DisplayObject& root);

// The control that closes the box showing on top (an instruction overlay, a sheet), or
// null when no box is open.
[[nodiscard]] DisplayObject* boxCloser(DisplayObject& root);

// Where the focus starts on what the stage shows now: the first main action in reading
// order, else what closes the open box, else the first control; null with no control.
[[nodiscard]] DisplayObject* startingFocus(DisplayObject& root);

// Where an arrow moves the focus from `from`, in the direction (dx, dy): the nearest control
// that way, or, among a question's answers (the main actions), round to the farthest the
// other way; null when it stays.
[[nodiscard]] DisplayObject* focusBeside(DisplayObject& root, DisplayObject& from, double dx,
                                         double dy);

// The ring around a focused control, in stage points: a white ring with a dark one just
// inside it, so that it reads on the app's dark backgrounds and on its light cards, and
// is never taken for the amber outline of the selected lesson. A control as large as the
// stage (an overlay) gets its ring inside the stage's edges.
struct FocusRingShape {
    double x = 0, y = 0, width = 0, height = 0;
    double radius = 0;
    double strokeWidth = 0; // of each of the two rings
};
inline constexpr Color kFocusRingColor{0xff, 0xff, 0xff, 0xff};
inline constexpr Color kFocusRingGapColor{0x0d, 0x12, 0x20, 0xff};
[[nodiscard]] FocusRingShape focusRingShape(const DisplayObject& control);

class KeyboardFocus {
public:
    // Acts on a focus key. Returns nothing when the key should reach the app as before
    // (not a focus key, or Enter and Space with nothing focused); otherwise whether what
    // the window shows may have changed.
    std::optional<bool> handle(FocusKey key, bool repeat, DisplayObject& root, Gestures& gestures);

    // The focused control while it is still on the same screen and reachable by a tap;
    // otherwise the focus is dropped and this is null, or, while the keyboard is in use,
    // it moves to where the screen now starts.
    [[nodiscard]] DisplayObject* current(DisplayObject& root);
    // Pointing: the ring goes until the keyboard is used again.
    void clear();

private:
    bool move(DisplayObject& root, int step);
    bool moveToward(DisplayObject& root, double dx, double dy);
    void focus(DisplayObject& root, DisplayObject* control);
    [[nodiscard]] bool sameScreen(const DisplayObject& root) const;

    bool inUse_ = false; // a focus key came since the last tap or click

    std::weak_ptr<DisplayObject> focused_;
    // The root's children when the focus was set. A change of screen creates or discards
    // some of them, so a different list means another screen and a dropped focus.
    std::vector<std::weak_ptr<DisplayObject>> screen_;
};

} // namespace su
