/*
 * Turns SDL events, given one at a time to handle(), into taps, swipes, hover changes and key
 * codes for the app. Positions are first converted to stage points through the viewport, then
 * hit-tested against the current root. One press, by mouse or finger, is followed from down to up,
 * and a printable key waits until its text arrives or another event or flush() settles it. The
 * boolean results tell the caller whether to redraw, so flush() must also be called once a batch
 * ends.
 */
#include "backends/sdl/input_mapper.h"

#include <cmath>

namespace su {

namespace {

// The first code point of UTF-8 text, or 0.
int firstCodePoint(const char* s)
{
    // Read as unsigned, since a plain char may be negative for bytes from 0x80 up. Empty text
    // gives 0 through the first test.
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    if (u[0] < 0x80) {
        return u[0];
    }
    int extra = 0;
    int cp = 0;
    // The lead byte tells how many bytes follow and holds the top bits. For ñ, bytes C3 B1, cp
    // starts at 3 and becomes 3 * 64 + 49 = 241.
    if ((u[0] & 0xE0) == 0xC0) {
        extra = 1;
        cp = u[0] & 0x1F;
    } else if ((u[0] & 0xF0) == 0xE0) {
        extra = 2;
        cp = u[0] & 0x0F;
    } else if ((u[0] & 0xF8) == 0xF0) {
        extra = 3;
        cp = u[0] & 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i <= extra; ++i) {
        // The terminating zero fails this test too, so a sequence cut short never reads past the
        // end of the string.
        if ((u[i] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (u[i] & 0x3F);
    }
    return cp;
}

bool isBack(SDL_Keycode k)
{
    return k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK;
}

bool isMenu(SDL_Keycode k)
{
    return k == SDLK_MENU || k == SDLK_APPLICATION || k == SDLK_F10;
}

} // namespace

InputMapper::InputMapper(KeyEvents& keys, Gestures& gestures, std::function<DisplayObject&()> root)
    : keys_(keys), gestures_(gestures), root_(std::move(root))
{
}

std::pair<double, double> InputMapper::fromWindow(double x, double y) const
{
    // With 2 pixels per point, an offset of 40 and a scale of 1.5, window x 170 becomes (340 - 40)
    // / 1.5 = 200. Nothing is clamped, so points beside the stage come out negative or past its
    // edge.
    return {(x * viewport_.pixelsPerPoint - viewport_.offsetX) / viewport_.scale,
            (y * viewport_.pixelsPerPoint - viewport_.offsetY) / viewport_.scale};
}

std::pair<double, double> InputMapper::fromFinger(float fx, float fy) const
{
    return {(fx * viewport_.drawableWidth - viewport_.offsetX) / viewport_.scale,
            (fy * viewport_.drawableHeight - viewport_.offsetY) / viewport_.scale};
}

DisplayObject* InputMapper::hit(double sx, double sy)
{
    return hitTest(root_(), sx, sy);
}

bool InputMapper::handle(const SDL_Event& e)
{
    bool seen = false;
    if (e.type != SDL_TEXTINPUT) {
        // A waiting key goes down before any other event is handled; otherwise its own key-up
        // would find nothing in down_ and be dropped.
        seen = flush();
    }
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // The handler stands left of || so that it runs even when the flush already returned true.
        return mouseButton(e.button) || seen;
    case SDL_MOUSEMOTION:
        return mouseMotion(e.motion) || seen;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        return finger(e.tfinger) || seen;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
            // Forgotten so that refreshHover() does not hover a control again after the mouse has
            // left.
            mouseAt_.reset();
            return hoverAt(std::nullopt) || seen;
        }
        return seen;
    case SDL_KEYDOWN:
        return keyDown(e.key) || seen;
    case SDL_KEYUP:
        return keyUp(e.key) || seen;
    case SDL_TEXTINPUT:
        return text(e.text.text);
    default:
        return seen;
    }
}

bool InputMapper::mouseButton(const SDL_MouseButtonEvent& b)
{
    // Touches arrive as finger events too: their mouse copies are not counted again.
    if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) {
        return false;
    }
    const auto [sx, sy] = fromWindow(b.x, b.y);
    if (b.type == SDL_MOUSEBUTTONDOWN) {
        return !press_ && pointerDown(sx, sy, false, 0);
    }
    return press_ && !press_->touch && pointerUp(sx, sy);
}

bool InputMapper::mouseMotion(const SDL_MouseMotionEvent& m)
{
    if (m.which == SDL_TOUCH_MOUSEID) {
        return false;
    }
    const auto at = fromWindow(m.x, m.y);
    mouseAt_ = at;
    bool seen = hoverAt(at);
    if (press_ && !press_->touch) {
        seen = pointerMove(at.first, at.second) || seen;
    }
    return seen;
}

bool InputMapper::finger(const SDL_TouchFingerEvent& f)
{
    const auto [sx, sy] = fromFinger(f.x, f.y);
    if (f.type == SDL_FINGERDOWN) {
        return !press_ && pointerDown(sx, sy, true, f.fingerId);
    }
    // Other fingers are ignored until the one that began the press lifts.
    if (!press_ || !press_->touch || press_->finger != f.fingerId) {
        return false;
    }
    return f.type == SDL_FINGERUP ? pointerUp(sx, sy) : pointerMove(sx, sy);
}

bool InputMapper::pointerDown(double sx, double sy, bool touch, SDL_FingerID finger)
{
    // Pointing hides the keyboard's focus ring until the next Tab.
    const bool ringShown = focused() != nullptr;
    focus_.clear();
    Press p;
    p.touch = touch;
    p.finger = finger;
    p.startX = sx;
    p.startY = sy;
    DisplayObject* target = hit(sx, sy);
    if (target != nullptr) {
        target->pressed = true;
        p.target = target->weak_from_this();
    }
    // Kept even with no target, because a swipe may start on an empty part of the stage.
    press_ = p;
    return target != nullptr || ringShown;
}

bool InputMapper::pointerMove(double sx, double sy)
{
    // The longer axis counts, not the diagonal: a move of 70 by 70 stays below 96. Once set,
    // dragged stays set, so coming back cannot make a tap.
    if (std::max(std::abs(sx - press_->startX), std::abs(sy - press_->startY)) >= kSwipeDistance) {
        press_->dragged = true;
    }
    auto target = press_->target.lock();
    if (!target) {
        return false;
    }
    // Shown pressed only while the pointer is still on it and no swipe has begun.
    const bool pressed = !press_->dragged && hit(sx, sy) == target.get();
    if (target->pressed == pressed) {
        return false;
    }
    target->pressed = pressed;
    return true;
}

bool InputMapper::pointerUp(double sx, double sy)
{
    // Copied and cleared first, so the press is already over when a swipe or tap is delivered.
    const Press p = *press_;
    press_.reset();
    const double dx = sx - p.startX;
    const double dy = sy - p.startY;
    auto target = p.target.lock();
    if (target) {
        target->pressed = false;
    }
    // Measured at release: a drag that went out and came back is neither swipe nor tap. Equal
    // distances on both axes count as vertical.
    if (std::max(std::abs(dx), std::abs(dy)) >= kSwipeDistance) {
        if (std::abs(dx) > std::abs(dy)) {
            gestures_.deliverSwipe(dx > 0 ? 1 : -1, 0);
        } else {
            gestures_.deliverSwipe(0, dy > 0 ? 1 : -1);
        }
        return true;
    }
    if (target && !p.dragged && hit(sx, sy) == target.get()) {
        tap(*target);
        return true;
    }
    return target != nullptr;
}

bool InputMapper::hoverAt(std::optional<std::pair<double, double>> at)
{
    DisplayObject* under = at ? hit(at->first, at->second) : nullptr;
    auto old = hovered_.lock();
    if (old.get() == under) {
        return false;
    }
    // Held: a roll-out handler may change the screen and discard what is under the mouse.
    std::shared_ptr<DisplayObject> now = under != nullptr ? under->shared_from_this() : nullptr;
    // Stored before the handlers run, so that a nested hover check compares with the new control.
    hovered_ = now;
    if (old) {
        old->hovered = false;
        dispatchRollOut(*old);
    }
    if (now) {
        now->hovered = true;
        dispatchRollOver(*now);
    }
    return true;
}

bool InputMapper::refreshHover()
{
    return hoverAt(mouseAt_);
}

bool InputMapper::press(SDL_Scancode scancode, int code)
{
    if (down_.count(scancode) != 0) {
        return false;
    }
    // The code is remembered by physical key, so the key-up repeats it even if Shift was let go in
    // between.
    down_[scancode] = code;
    keys_.deliverKeyDown(code);
    return true;
}

bool InputMapper::keyDown(const SDL_KeyboardEvent& k)
{
    // With a control focused, Enter and Space tap it and do not reach the app as key codes.
    if (const auto seen = focus_.handle(focusKeyFor(k.keysym.sym, k.keysym.mod), k.repeat != 0,
                                        root_(), gestures_)) {
        return *seen;
    }
    // Held keys reach the app as one key-down, not a stream of them.
    if (k.repeat != 0) {
        return false;
    }
    const SDL_Keycode sym = k.keysym.sym;
    if (isBack(sym)) {
        return press(k.keysym.scancode, kBackKeyCode);
    }
    if (isMenu(sym)) {
        return press(k.keysym.scancode, kMenuKeyCode);
    }
    // With Ctrl, Alt or GUI held, no key is left waiting and nothing is delivered.
    if (sym >= 32 && sym <= 126 && (k.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0) {
        // The character it types (shifted, or from the keyboard's layout) follows as text.
        pendingKey_ = {k.keysym.scancode, static_cast<int>(sym)};
    }
    return false;
}

bool InputMapper::keyUp(const SDL_KeyboardEvent& k)
{
    auto it = down_.find(k.keysym.scancode);
    // Keys that focus_ consumed or that were never delivered as down end here, so the app gets no
    // unmatched key-up.
    if (it == down_.end()) {
        return false;
    }
    const int code = it->second;
    down_.erase(it);
    keys_.deliverKeyUp(code);
    return true;
}

bool InputMapper::text(const char* utf8)
{
    if (!pendingKey_) {
        return false;
    }
    const auto [scancode, sym] = *pendingKey_;
    pendingKey_.reset();
    const int cp = firstCodePoint(utf8);
    // On a US layout Shift+1 has the symbol 49, but the text "!" makes the delivered code 33.
    // Unreadable text falls back to the symbol.
    return press(scancode, cp != 0 ? cp : sym);
}

bool InputMapper::flush()
{
    if (!pendingKey_) {
        return false;
    }
    const auto [scancode, sym] = *pendingKey_;
    pendingKey_.reset();
    return press(scancode, sym);
}

} // namespace su
