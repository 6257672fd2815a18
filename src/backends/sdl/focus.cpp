#include "backends/sdl/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    if (!takesTaps(control) || control.width <= 0 || control.height <= 0 || !shows(control)) {
        return false;
    }
    const double cx = stageX(control) + control.width / 2;
    const double cy = stageY(control) + control.height / 2;
    if (cx < 0 || cx >= kStageWidth || cy < 0 || cy >= kStageHeight) {
        return false;
    }
    return hitTest(root, cx, cy) == &control;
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

bool isMainAction(const DisplayObject& node)
{
    return node.look && node.look->mainAction;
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
        return FocusKey::Activate;
    case SDLK_SPACE:
        return FocusKey::Press;
    case SDLK_RIGHT:
        return FocusKey::SwipeToNext;
    case SDLK_LEFT:
        return FocusKey::SwipeToPrevious;
    case SDLK_UP:
        return FocusKey::Up;
    case SDLK_DOWN:
        return FocusKey::Down;
    case SDLK_ESCAPE:
        return FocusKey::CloseBox;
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
            const double top = stageY(node);
            found.push_back({&node, top, stageX(node), top + node.height / 2, found.size()});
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
    // The controls that end the visit (Exit on the main menu) come after all the others.
    std::stable_partition(order.begin(), order.end(),
                          [](const DisplayObject* c) { return !(c->look && c->look->focusLast); });
    return order;
}

DisplayObject* boxCloser(DisplayObject& root)
{
    DisplayObject* closer = nullptr;
    root.forEach([&closer](DisplayObject& node) {
        if (node.look && node.look->closesBox && takesTaps(node) && shows(node)) {
            closer = &node; // drawn later, so on top of those found before
        }
    });
    return closer;
}

DisplayObject* startingFocus(DisplayObject& root)
{
    const auto order = focusOrder(root);
    const auto main = std::find_if(order.begin(), order.end(),
                                   [](const DisplayObject* c) { return isMainAction(*c); });
    if (main != order.end()) {
        return *main;
    }
    if (DisplayObject* closer = boxCloser(root);
        closer != nullptr && std::find(order.begin(), order.end(), closer) != order.end()) {
        return closer;
    }
    return order.empty() ? nullptr : order.front();
}

DisplayObject* focusBeside(DisplayObject& root, DisplayObject& from, double dx, double dy)
{
    // Among a question's answers the arrows keep to the answers, and go round from the
    // last in a direction to the first, so that every answer is two moves away at most.
    const bool amongAnswers = isMainAction(from);
    const auto centre = [](const DisplayObject& c) {
        return std::pair{stageX(c) + c.width / 2, stageY(c) + c.height / 2};
    };
    const auto [fx, fy] = centre(from);
    DisplayObject* nearest = nullptr;
    double nearestScore = std::numeric_limits<double>::infinity();
    DisplayObject* farthest = nullptr; // the way round
    double farthestScore = std::numeric_limits<double>::infinity();
    constexpr double kInLine = 1; // points: closer than this counts as level
    for (DisplayObject* c : focusOrder(root)) {
        if (c == &from || (amongAnswers && !isMainAction(*c))) {
            continue;
        }
        const auto [cx, cy] = centre(*c);
        const double along = (cx - fx) * dx + (cy - fy) * dy;
        const double across = std::abs((cx - fx) * dy - (cy - fy) * dx);
        if (along > kInLine) {
            // Ahead: the nearest, a step to the side weighing twice a step ahead.
            if (const double score = along + 2 * across; score < nearestScore) {
                nearestScore = score;
                nearest = c;
            }
        } else if (along < -kInLine) {
            // Behind: the farthest back of those most in line.
            if (const double score = 4 * across + along; score < farthestScore) {
                farthestScore = score;
                farthest = c;
            }
        }
    }
    return nearest != nullptr ? nearest : (amongAnswers ? farthest : nullptr);
}

FocusRingShape focusRingShape(const DisplayObject& control)
{
    FocusRingShape ring;
    ring.x = stageX(control) - kRingGap;
    ring.y = stageY(control) - kRingGap;
    ring.width = control.width + 2 * kRingGap;
    ring.height = control.height + 2 * kRingGap;
    const double own = control.look ? control.look->radius : 0;
    ring.radius = own > 0 ? own + kRingGap : kRingRadius;
    ring.strokeWidth = kRingWidth;
    // A ring that would leave the stage keeps inside it, where it can be seen.
    const double right = std::min(ring.x + ring.width, kStageWidth);
    const double bottom = std::min(ring.y + ring.height, kStageHeight);
    ring.x = std::max(ring.x, 0.0);
    ring.y = std::max(ring.y, 0.0);
    ring.width = right - ring.x;
    ring.height = bottom - ring.y;
    return ring;
}

std::optional<bool> KeyboardFocus::handle(FocusKey key, bool repeat, DisplayObject& root,
                                          Gestures& gestures)
{
    switch (key) {
    case FocusKey::None:
        return std::nullopt;
    case FocusKey::CloseBox: {
        DisplayObject* closer = boxCloser(root);
        if (closer == nullptr) {
            return std::nullopt; // Back, as before
        }
        if (!repeat) {
            tap(*closer);
        }
        return !repeat;
    }
    case FocusKey::Next:
    case FocusKey::Previous:
        if (!inUse_ && current(root) == nullptr) {
            // The first Tab finds the screen's main action, wherever it stands in the order.
            inUse_ = true;
            return current(root) != nullptr;
        }
        inUse_ = true;
        return move(root, key == FocusKey::Next ? 1 : -1);
    case FocusKey::Activate:
    case FocusKey::Press: {
        if (key == FocusKey::Activate && !inUse_ && current(root) == nullptr) {
            if (startingFocus(root) == nullptr) {
                return std::nullopt;
            }
            // Enter shows where it would act before it acts.
            inUse_ = true;
            return current(root) != nullptr;
        }
        DisplayObject* control = current(root);
        if (control == nullptr) {
            return std::nullopt;
        }
        if (!repeat) {
            tap(*control);
        }
        return !repeat;
    }
    case FocusKey::SwipeToNext:
    case FocusKey::SwipeToPrevious:
        if (gestures.gestureMode() && !gestures.swipe.empty()) {
            if (!repeat) {
                gestures.deliverSwipe(key == FocusKey::SwipeToNext ? -1 : 1, 0);
            }
            return !repeat;
        }
        return moveToward(root, key == FocusKey::SwipeToNext ? 1 : -1, 0);
    case FocusKey::Up:
    case FocusKey::Down:
        return moveToward(root, 0, key == FocusKey::Down ? 1 : -1);
    }
    return std::nullopt;
}

DisplayObject* KeyboardFocus::current(DisplayObject& root)
{
    auto control = focused_.lock();
    if (control && sameScreen(root) && onStageOf(root, *control) && reachable(root, *control)) {
        return control.get();
    }
    focused_.reset();
    screen_.clear();
    if (!inUse_) {
        return nullptr;
    }
    DisplayObject* start = startingFocus(root);
    focus(root, start);
    return start;
}

void KeyboardFocus::clear()
{
    inUse_ = false;
    focused_.reset();
    screen_.clear();
}

void KeyboardFocus::focus(DisplayObject& root, DisplayObject* control)
{
    focused_.reset();
    screen_.clear();
    if (control == nullptr) {
        return;
    }
    focused_ = control->weak_from_this();
    for (const auto& child : root.children()) {
        screen_.push_back(child);
    }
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
    focus(root, order[static_cast<std::size_t>(next)]);
    return true;
}

bool KeyboardFocus::moveToward(DisplayObject& root, double dx, double dy)
{
    const bool wasInUse = inUse_;
    inUse_ = true;
    DisplayObject* from = current(root);
    if (from == nullptr || !wasInUse) {
        return from != nullptr; // the first arrow shows where the focus starts
    }
    DisplayObject* to = focusBeside(root, *from, dx, dy);
    if (to == nullptr) {
        return false;
    }
    focus(root, to);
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
