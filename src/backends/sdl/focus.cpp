#include "backends/sdl/focus.h"

#include <algorithm>

namespace su {

namespace {

// The ring stands off the control by a gap as wide as itself, so it never hides the
// control's own edge and stays plain around a control of the ring's own colour.
constexpr double kRingWidth = 3;
constexpr double kRingGap = 2 * kRingWidth;
constexpr double kRingRadius = 10; // for controls drawn with square corners

bool shows(const DisplayObject& control)
{
    for (const DisplayObject* at = &control; at != nullptr; at = at->parent()) {
        if (!at->visible || at->alpha <= 0) {
            return false;
        }
    }
    return true;
}

bool reachable(DisplayObject& root, DisplayObject& control)
{
    if (!control.takesTaps() || control.width <= 0 || control.height <= 0 || !shows(control)) {
        return false;
    }
    const double cx = control.stageX() + control.width / 2;
    const double cy = control.stageY() + control.height / 2;
    if (cx < 0 || cx >= kStageWidth || cy < 0 || cy >= kStageHeight) {
        return false;
    }
    return root.hitTest(cx, cy) == &control;
}

bool isBackdrop(const DisplayObject& node)
{
    return node.look && node.look->backdrop;
}

// The sheet showing on top, as the parent of the topmost backdrop on stage, or the whole
// stage when no sheet is open.
DisplayObject& focusScope(DisplayObject& root)
{
    DisplayObject* scope = &root;
    root.forEach([&scope](DisplayObject& node) {
        if (isBackdrop(node) && node.parent() != nullptr && shows(node)) {
            scope = node.parent();
        }
    });
    return *scope;
}

bool onStageOf(const DisplayObject& root, const DisplayObject& control)
{
    const DisplayObject* at = &control;
    while (at->parent() != nullptr) {
        at = at->parent();
    }
    return at == &root;
}

} // namespace

FocusKey focusKeyFor(SDL_Keycode sym, Uint16 mod)
{
    // Alt+Tab and the like belong to the desktop, Ctrl+Space to input methods.
    if ((mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) {
        return FocusKey::None;
    }
    switch (sym) {
    case SDLK_TAB:
        return (mod & KMOD_SHIFT) != 0 ? FocusKey::Previous : FocusKey::Next;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
        return FocusKey::Activate;
    case SDLK_RIGHT:
        return FocusKey::SwipeToNext;
    case SDLK_LEFT:
        return FocusKey::SwipeToPrevious;
    default:
        return FocusKey::None;
    }
}

std::vector<DisplayObject*> focusOrder(DisplayObject& root)
{
    struct Candidate {
        DisplayObject* control;
        double top, left, middle;
        std::size_t drawn; // later is on top
    };
    std::vector<Candidate> found;
    // While a sheet is open, only its own controls take the focus; its backdrop never does.
    focusScope(root).forEach([&](DisplayObject& node) {
        if (!isBackdrop(node) && reachable(root, node)) {
            const double top = node.stageY();
            found.push_back({&node, top, node.stageX(), top + node.height / 2, found.size()});
        }
    });
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.top != b.top ? a.top < b.top : a.drawn > b.drawn;
    });
    // A row holds the controls whose top lies above the middle of the row's first control:
    // a row of buttons a few points out of line still reads left to right.
    std::vector<DisplayObject*> order;
    for (std::size_t begin = 0; begin < found.size();) {
        std::size_t end = begin + 1;
        while (end < found.size() && found[end].top < found[begin].middle) {
            ++end;
        }
        std::stable_sort(found.begin() + static_cast<std::ptrdiff_t>(begin),
                         found.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Candidate& a, const Candidate& b) { return a.left < b.left; });
        for (std::size_t i = begin; i < end; ++i) {
            order.push_back(found[i].control);
        }
        begin = end;
    }
    return order;
}

FocusRingShape focusRingShape(const DisplayObject& control)
{
    FocusRingShape ring;
    ring.x = control.stageX() - kRingGap;
    ring.y = control.stageY() - kRingGap;
    ring.width = control.width + 2 * kRingGap;
    ring.height = control.height + 2 * kRingGap;
    const double own = control.look ? control.look->radius : 0;
    ring.radius = own > 0 ? own + kRingGap : kRingRadius;
    ring.strokeWidth = kRingWidth;
    return ring;
}

std::optional<bool> KeyboardFocus::handle(FocusKey key, bool repeat, DisplayObject& root,
                                          Gestures& gestures)
{
    switch (key) {
    case FocusKey::None:
        return std::nullopt;
    case FocusKey::Next:
        return move(root, 1);
    case FocusKey::Previous:
        return move(root, -1);
    case FocusKey::Activate: {
        DisplayObject* control = current(root);
        if (control == nullptr) {
            return std::nullopt;
        }
        if (!repeat) {
            control->tap();
        }
        return !repeat;
    }
    case FocusKey::SwipeToNext:
    case FocusKey::SwipeToPrevious:
        if (!repeat) {
            gestures.deliverSwipe(key == FocusKey::SwipeToNext ? -1 : 1, 0);
        }
        return !repeat;
    }
    return std::nullopt;
}

DisplayObject* KeyboardFocus::current(DisplayObject& root)
{
    auto control = focused_.lock();
    if (control && sameScreen(root) && onStageOf(root, *control) && reachable(root, *control)) {
        return control.get();
    }
    clear();
    return nullptr;
}

void KeyboardFocus::clear()
{
    focused_.reset();
    screen_.clear();
}

bool KeyboardFocus::move(DisplayObject& root, int step)
{
    const auto order = focusOrder(root);
    DisplayObject* from = current(root);
    if (order.empty()) {
        return from != nullptr;
    }
    const auto size = static_cast<std::ptrdiff_t>(order.size());
    const auto at = std::find(order.begin(), order.end(), from);
    std::ptrdiff_t next = 0;
    if (at != order.end()) {
        next = ((at - order.begin()) + step + size) % size;
    } else if (step < 0) {
        next = size - 1;
    }
    focused_ = order[static_cast<std::size_t>(next)]->weak_from_this();
    screen_.clear();
    for (const auto& child : root.children()) {
        screen_.push_back(child);
    }
    return true;
}

bool KeyboardFocus::sameScreen(const DisplayObject& root) const
{
    const auto& children = root.children();
    if (children.size() != screen_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (screen_[i].lock() != children[i]) {
            return false;
        }
    }
    return true;
}

} // namespace su
