#pragma once

// Turns the window's input events into the app's: taps on controls, swipes across the
// stage, hovering, and the phone's keys. Needs no window, so tests feed it made-up events.

#include <SDL2/SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "backends/sdl/focus.h"
#include "platform/platform.h"
#include "runtime/display.h"

namespace su {

// Where the stage sits in the window.
struct StageViewport {
    double scale = 1;                // device px per stage px
    double offsetX = 0, offsetY = 0; // device px of the stage's top-left corner
    double pixelsPerPoint = 1;       // device px per window coordinate (high-density displays)
    int drawableWidth = 480;         // device px, for finger positions (given as fractions)
    int drawableHeight = 800;
};

class InputMapper {
public:
    // A drag this long (a fifth of the stage's width) is a swipe, never a tap.
    static constexpr double kSwipeDistance = 96;

    InputMapper(KeyEvents& keys, Gestures& gestures, std::function<DisplayObject&()> root);

    void setViewport(const StageViewport& viewport) { viewport_ = viewport; }

    // Handles one event; returns whether the app saw something (so the window redraws).
    bool handle(const SDL_Event& e);
    // Ends a batch of events: a printable key whose character never came is delivered
    // by its key symbol. Typed text that no key press began (an input method) is ignored.
    bool flush();
    // Hovers whatever is under the mouse now (the screen may have changed under it).
    bool refreshHover();
    // The control the keyboard focus is on, if any (the window draws its ring).
    [[nodiscard]] DisplayObject* focused() { return focus_.current(root_()); }

private:
    struct Press {
        bool touch = false;
        SDL_FingerID finger = 0;
        double startX = 0, startY = 0;
        bool dragged = false; // went a swipe's length away at some point
        std::weak_ptr<DisplayObject> target;
    };

    bool mouseButton(const SDL_MouseButtonEvent& b);
    bool mouseMotion(const SDL_MouseMotionEvent& m);
    bool finger(const SDL_TouchFingerEvent& f);
    bool pointerDown(double sx, double sy, bool touch, SDL_FingerID finger);
    bool pointerMove(double sx, double sy);
    bool pointerUp(double sx, double sy);
    bool hoverAt(std::optional<std::pair<double, double>> at);
    bool keyDown(const SDL_KeyboardEvent& k);
    bool keyUp(const SDL_KeyboardEvent& k);
    bool text(const char* utf8);
    bool press(SDL_Scancode scancode, int code);
    std::pair<double, double> fromWindow(double x, double y) const;
    std::pair<double, double> fromFinger(float fx, float fy) const;
    DisplayObject* hit(double sx, double sy);

    KeyEvents& keys_;
    Gestures& gestures_;
    std::function<DisplayObject&()> root_;
    StageViewport viewport_;
    std::optional<Press> press_;
    std::weak_ptr<DisplayObject> hovered_;
    std::optional<std::pair<double, double>> mouseAt_; // stage point, while inside
    // A printable key waiting for the character it types.
    std::optional<std::pair<SDL_Scancode, int>> pendingKey_;
    std::map<SDL_Scancode, int> down_; // key codes delivered as down, by physical key
    KeyboardFocus focus_;
};

} // namespace su
