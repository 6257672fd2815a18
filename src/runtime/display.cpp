/*
 * Keeps the display tree and answers questions about it. A parent holds its children by shared
 * pointer, while each child points back with a raw parent pointer, so the methods that change a
 * child list also keep that back pointer in step. Paths, stage positions and visibility are worked
 * out by walking the parent pointers at each call, with nothing cached. Pointer input goes the
 * other way: hitTest walks down from the root to pick a node, and tap then runs the click handlers
 * from that node up to the root.
 */
#include "runtime/display.h"

#include <algorithm>
#include <array>

namespace su {

const char* nodeTypeName(NodeType t)
{
    // In the order of NodeType.
    static constexpr std::array<const char*, 5> kNames = {"clip", "button", "text", "checkbox",
                                                          "image"};
    const auto index = static_cast<std::size_t>(t);
    // A value outside the enum falls back to "clip" instead of reading past the table.
    return index < kNames.size() ? kNames[index] : "clip";
}

// Reads the digits in pairs after the '#', and one bad digit rejects the whole string. "#ff8000"
// gives 255, 128, 0 and leaves alpha at its preset 255; "#ff800080" also fills the fourth byte,
// with 128.
std::optional<Color> Color::parse(std::string_view hex)
{
    if (hex.size() != 7 && hex.size() != 9) {
        return std::nullopt;
    }
    if (hex[0] != '#') {
        return std::nullopt;
    }
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = nibble(hex[i + 1]);
        const int lo = i + 2 < hex.size() ? nibble(hex[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        bytes[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Color{bytes[0], bytes[1], bytes[2], bytes[3]};
}

DisplayObject::DisplayObject(NodeType t, std::string n)
{
    type = t;
    name = std::move(n);
}

DisplayObject::~DisplayObject()
{
    // Children may outlive their parent when someone else holds them, so their raw back pointers
    // are cleared before they dangle.
    for (auto& c : children_) {
        c->parent_ = nullptr;
    }
}

void DisplayObject::addChild(std::shared_ptr<DisplayObject> child)
{
    insertChild(children_.size(), std::move(child));
}

void DisplayObject::insertChild(std::size_t index, std::shared_ptr<DisplayObject> child)
{
    // An object has one parent at a time. The shared pointer taken by value keeps the child alive
    // while its old parent lets go of it.
    if (child->parent_ != nullptr) {
        child->parent_->removeChild(child.get());
    }
    child->parent_ = this;
    // Clamped only after the removal, which may have shortened this same list: moving A to index 3
    // in [A, B, C] leaves two children, so A goes in at 2, the end.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void DisplayObject::removeChild(DisplayObject* child)
{
    if (child == nullptr || child->parent_ != this) {
        return; // not ours: nothing to search for
    }
    // Screens usually take away what they added last, so the search starts at the end.
    auto it = std::find_if(children_.rbegin(), children_.rend(),
                           [child](const auto& c) { return c.get() == child; });
    if (it != children_.rend()) {
        (*it)->parent_ = nullptr;
        // A reverse iterator's base lies one place past its element, so it is stepped once more to
        // erase the right one. The child may be destroyed here if the list held its last
        // reference.
        children_.erase(std::next(it).base());
    }
}

void DisplayObject::insertChildren(
    std::vector<std::pair<std::size_t, std::shared_ptr<DisplayObject>>> placed)
{
    // Every newcomer is detached before the merge starts, since one may already be in this list
    // and removing it midway would shift the entries still to be moved.
    for (auto& [index, child] : placed) {
        if (child->parent_ != nullptr) {
            child->parent_->removeChild(child.get());
        }
    }
    std::vector<std::shared_ptr<DisplayObject>> merged;
    merged.reserve(children_.size() + placed.size());
    std::size_t old = 0;
    // Old children fill the gap before each target index, keeping their order. With [A, B] and X
    // for 0, Y for 2, the result is X, A, Y, B. An index past the end simply appends.
    for (auto& [index, child] : placed) {
        while (merged.size() < index && old < children_.size()) {
            merged.push_back(std::move(children_[old++]));
        }
        child->parent_ = this;
        merged.push_back(std::move(child));
    }
    while (old < children_.size()) {
        merged.push_back(std::move(children_[old++]));
    }
    children_ = std::move(merged);
}

DisplayObject* DisplayObject::find(std::string_view path) const
{
    // Among siblings of the same name the first in drawing order wins. An empty path gives this
    // object itself, and an empty part, as in "a..b", gives null.
    const DisplayObject* at = this;
    while (!path.empty()) {
        const auto dot = path.find('.');
        const auto part = path.substr(0, dot);
        if (part.empty()) {
            return nullptr;
        }
        const auto& kids = at->children_;
        const auto named = std::find_if(kids.begin(), kids.end(),
                                        [part](const auto& c) { return c->name == part; });
        if (named == kids.end()) {
            return nullptr;
        }
        at = named->get();
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    }
    return const_cast<DisplayObject*>(at);
}

std::string pathOf(const DisplayObject& node)
{
    // The root adds nothing to the path, not even its name, which matches how find starts below
    // the object it is called on.
    if (node.parent() == nullptr) {
        return {};
    }
    const auto up = pathOf(*node.parent());
    return up.empty() ? node.name : up + "." + node.name;
}

double stageX(const DisplayObject& node)
{
    return node.x + (node.parent() != nullptr ? stageX(*node.parent()) : 0);
}

double stageY(const DisplayObject& node)
{
    return node.y + (node.parent() != nullptr ? stageY(*node.parent()) : 0);
}

bool visibleOnStage(const DisplayObject& node)
{
    for (const DisplayObject* at = &node; at != nullptr; at = at->parent()) {
        if (!at->visible) {
            return false;
        }
    }
    return true;
}

bool takesTaps(const DisplayObject& node)
{
    return node.type == NodeType::Button || node.type == NodeType::Checkbox || !node.click.empty();
}

std::string displayText(const DisplayObject& node)
{
    const auto& look = node.look;
    // Paragraphs count only for text nodes; a button's caption paragraphs are not returned here,
    // just its plain text.
    if (look && !look->paragraphs.empty() && node.type == NodeType::Text) {
        std::string out;
        for (std::size_t i = 0; i < look->paragraphs.size(); ++i) {
            if (i > 0) {
                out += '\n';
            }
            out += look->paragraphs[i].text;
        }
        return out;
    }
    return node.text;
}

void tap(DisplayObject& node)
{
    // Hold the objects: a handler may jump to another screen and discard them.
    std::vector<std::shared_ptr<DisplayObject>> chain;
    for (DisplayObject* at = &node; at != nullptr; at = at->parent()) {
        chain.push_back(at->shared_from_this());
    }
    // Toggled before the handlers run, so they read the new state.
    if (node.type == NodeType::Checkbox) {
        node.selected = !node.selected;
    }
    for (auto& at : chain) {
        MouseEvent e{&node, at.get()};
        at->click.dispatch(e);
    }
}

// Unlike a tap, a roll-over does not bubble: the node alone is told.
void dispatchRollOver(DisplayObject& node)
{
    auto held = node.shared_from_this();
    MouseEvent e{&node, &node};
    node.rollOver.dispatch(e);
}

void dispatchRollOut(DisplayObject& node)
{
    auto held = node.shared_from_this();
    MouseEvent e{&node, &node};
    node.rollOut.dispatch(e);
}

DisplayObject* hitTest(DisplayObject& root, double sx, double sy)
{
    if (!root.visible) {
        return nullptr;
    }
    // Children are tried last to first because later ones are drawn on top. They are not limited
    // to their parent's box. Buttons and checkboxes are taken whole, so nothing inside them is hit
    // in their place.
    if (root.type != NodeType::Button && root.type != NodeType::Checkbox) {
        const auto& children = root.children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (auto* hit = hitTest(**it, sx, sy)) {
                return hit;
            }
        }
    }
    // The root of the tree is never a hit itself, even with click handlers of its own.
    if (root.parent() == nullptr || !takesTaps(root)) {
        return nullptr;
    }
    const double left = stageX(root);
    const double top = stageY(root);
    // Left and top edges count, right and bottom do not: a box at 10 with width 20 takes 10 up to
    // just under 30, so touching neighbours never share a point.
    if (sx >= left && sx < left + root.width && sy >= top && sy < top + root.height) {
        return &root;
    }
    return nullptr;
}

} // namespace su
