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
    return index < kNames.size() ? kNames[index] : "clip";
}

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
    if (child->parent_ != nullptr) {
        child->parent_->removeChild(child.get());
    }
    child->parent_ = this;
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void DisplayObject::removeChild(DisplayObject* child)
{
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it != children_.end()) {
        (*it)->parent_ = nullptr;
        children_.erase(it);
    }
}

DisplayObject* DisplayObject::child(std::string_view childName) const
{
    for (const auto& c : children_) {
        if (c->name == childName) {
            return c.get();
        }
    }
    return nullptr;
}

DisplayObject* DisplayObject::find(std::string_view path) const
{
    const DisplayObject* at = this;
    while (!path.empty()) {
        const auto dot = path.find('.');
        const auto part = path.substr(0, dot);
        if (part.empty()) {
            return nullptr;
        }
        at = at->child(part);
        if (at == nullptr) {
            return nullptr;
        }
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    }
    return const_cast<DisplayObject*>(at);
}

std::string DisplayObject::path() const
{
    if (parent_ == nullptr) {
        return {};
    }
    const auto up = parent_->path();
    return up.empty() ? name : up + "." + name;
}

double DisplayObject::stageX() const
{
    return x + (parent_ != nullptr ? parent_->stageX() : 0);
}

double DisplayObject::stageY() const
{
    return y + (parent_ != nullptr ? parent_->stageY() : 0);
}

bool DisplayObject::visibleOnStage() const
{
    for (const DisplayObject* at = this; at != nullptr; at = at->parent_) {
        if (!at->visible) {
            return false;
        }
    }
    return true;
}

bool DisplayObject::takesTaps() const
{
    return type == NodeType::Button || type == NodeType::Checkbox || !click.empty();
}

std::string DisplayObject::displayText() const
{
    if (look && !look->paragraphs.empty() && type == NodeType::Text) {
        std::string out;
        for (std::size_t i = 0; i < look->paragraphs.size(); ++i) {
            if (i > 0) {
                out += '\n';
            }
            out += look->paragraphs[i].text;
        }
        return out;
    }
    return text;
}

void DisplayObject::tap()
{
    // Hold the objects: a handler may jump to another screen and discard them.
    auto self = shared_from_this();
    if (type == NodeType::Checkbox) {
        selected = !selected;
    }
    std::vector<std::shared_ptr<DisplayObject>> chain;
    for (DisplayObject* at = this; at != nullptr; at = at->parent_) {
        chain.push_back(at->shared_from_this());
    }
    for (auto& at : chain) {
        MouseEvent e{this, at.get()};
        at->click.dispatch(e);
    }
}

void DisplayObject::dispatchRollOver()
{
    auto self = shared_from_this();
    MouseEvent e{this, this};
    rollOver.dispatch(e);
}

void DisplayObject::dispatchRollOut()
{
    auto self = shared_from_this();
    MouseEvent e{this, this};
    rollOut.dispatch(e);
}

DisplayObject* DisplayObject::hitTest(double sx, double sy)
{
    if (!visible) {
        return nullptr;
    }
    if (type != NodeType::Button && type != NodeType::Checkbox) {
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
            if (auto* hit = (*it)->hitTest(sx, sy)) {
                return hit;
            }
        }
    }
    if (parent_ == nullptr || !takesTaps()) {
        return nullptr;
    }
    const double left = stageX();
    const double top = stageY();
    if (sx >= left && sx < left + width && sy >= top && sy < top + height) {
        return this;
    }
    return nullptr;
}

} // namespace su
