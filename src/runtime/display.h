#pragma once

// The display list: clips, buttons, text fields, checkboxes and pictures placed on the
// stage, with their visibility, position, opacity and tap handlers. Both backends draw
// this same list; the drive protocol reports it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/handlers.h"

namespace su {

inline constexpr double kStageWidth = 480;
inline constexpr double kStageHeight = 800;

enum class NodeType { Clip, Button, Text, Checkbox, Image };
const char* nodeTypeName(NodeType t);

struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    static std::optional<Color> parse(std::string_view hex); // "#rrggbb" or "#rrggbbaa"
    bool operator==(const Color&) const = default;
};

enum class Align { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// One paragraph of rich text. An empty text is an empty line.
struct Paragraph {
    std::string text;
    bool bold = false;
    int size = 15;
    Color color{};
};

struct TextFormat {
    std::string font = "Verdana";
    int size = 15;
    bool bold = false;
    Color color{};
    Align align = Align::Center;
};

// How an authored instance looks. Shared between the copies that each entry of a frame
// creates; the logic never changes it.
struct Look {
    std::optional<Color> fill;
    std::optional<Color> pressedFill; // buttons: while a finger or the mouse is down on it
    std::optional<Color> stroke;
    double strokeWidth = 0;
    double radius = 0;
    std::string image;                 // picture asset name, fitted into the box
    double imagePadding = 0;           // space kept free around the picture
    std::string imageSide;             // "", "left" or "top": a picture beside or above the caption
    double imageSize = 0;              // edge of the picture when it stands beside the caption
    std::vector<Paragraph> paragraphs; // caption of a button, or a fixed rich text
    Align align = Align::Center;
    VAlign valign = VAlign::Middle;
    double textPadding = 8;
    double lineSpacing = 1.2;
    // The backdrop of a sheet: it takes the taps that miss the sheet, so that nothing
    // behind it is reached, and keyboard focus keeps to the sheet's own controls.
    bool backdrop = false;
    // For keyboard use on the desktop: the control that closes the box it belongs to (an
    // overlay's layer, a sheet's backdrop or Done), which Escape taps; the screen's main
    // action, where the focus starts once the keyboard is in use (the answers of a question
    // are one group of them, which the arrows walk); a control read last in the Tab order.
    bool closesBox = false;
    bool mainAction = false;
    bool focusLast = false;
};

class DisplayObject;

struct MouseEvent {
    DisplayObject* target = nullptr;
    DisplayObject* currentTarget = nullptr;
};

struct FrameEvent {};

// An instance as authored: what each new copy of it starts with. The logic changes these
// on the copy it finds on stage, never on the authored instance.
struct NodeState {
    NodeType type = NodeType::Clip;
    std::string name;      // instance name, empty when unnamed
    std::string className; // the authored clip class, when it has behaviour of its own
    double x = 0;          // relative to the parent
    double y = 0;
    double width = 0; // the box: hit area, text wrapping, picture fitting
    double height = 0;
    double alpha = 1;
    bool visible = true;
    std::shared_ptr<const Look> look;

    // Text fields: `text` with `format`. A fixed rich text keeps its paragraphs in look.
    std::string text;
    TextFormat format;

    // Checkboxes.
    bool selected = false;
    std::string label;
    TextFormat labelFormat;
};

class DisplayObject : public NodeState, public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject(NodeType type, std::string name);
    explicit DisplayObject(const NodeState& authored) : NodeState(authored) {}
    ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // Buttons: pressed while a press that began on it is held (drawn darker).
    bool pressed = false;
    bool hovered = false;

    HandlerList<MouseEvent> click;
    HandlerList<MouseEvent> rollOver;
    HandlerList<MouseEvent> rollOut;
    HandlerList<FrameEvent> enterFrame;

    [[nodiscard]] DisplayObject* parent() const { return parent_; }
    [[nodiscard]] const std::vector<std::shared_ptr<DisplayObject>>& children() const
    {
        return children_;
    }
    void addChild(std::shared_ptr<DisplayObject> child);
    void insertChild(std::size_t index, std::shared_ptr<DisplayObject> child);
    void removeChild(DisplayObject* child);
    // Many children in one pass over the list, however many there are: each pair gives the
    // index the child ends up at, in ascending order of those indices.
    void insertChildren(std::vector<std::pair<std::size_t, std::shared_ptr<DisplayObject>>> placed);
    // Removes every child the predicate picks, in one pass over the list.
    template <typename Pred> void removeChildrenIf(Pred&& pick)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (pick(*children_[i])) {
                children_[i]->parent_ = nullptr;
            } else {
                if (kept != i) {
                    children_[kept] = std::move(children_[i]);
                }
                ++kept;
            }
        }
        children_.resize(kept);
    }

    // A path of instance names joined by dots, from this object.
    [[nodiscard]] DisplayObject* find(std::string_view path) const;

    // Visits this object and its descendants in drawing order.
    template <typename F> void forEach(F&& f)
    {
        f(*this);
        auto copy = children_;
        for (auto& c : copy) {
            c->forEach(f);
        }
    }

    // Visits this object and its descendants in drawing order, for a visitor that adds
    // and removes no children anywhere: nothing is copied on the way. Stops at the first
    // object for which the visitor says true, and says whether there was one.
    template <typename F> bool anyInTree(F&& f) const { return anyInTreeOf(*this, f); }
    template <typename F> bool anyInTree(F&& f) { return anyInTreeOf(*this, f); }

    // Room for n children, for one that is about to be given them.
    void reserveChildren(std::size_t n) { children_.reserve(n); }

private:
    template <typename Self, typename F> static bool anyInTreeOf(Self& at, F& f)
    {
        if (f(at)) {
            return true;
        }
        for (const auto& c : at.children_) {
            if (anyInTreeOf(static_cast<Self&>(*c), f)) {
                return true;
            }
        }
        return false;
    }

    DisplayObject* parent_ = nullptr;
    std::vector<std::shared_ptr<DisplayObject>> children_;
};

// What a node is on stage, worked out from it and its ancestors: these need nothing but
// what a node shows to everyone, so they live beside the type rather than in it.
[[nodiscard]] std::string pathOf(const DisplayObject& node); // from the root, dots between names
[[nodiscard]] double stageX(const DisplayObject& node);
[[nodiscard]] double stageY(const DisplayObject& node);
// Visible itself and every ancestor.
[[nodiscard]] bool visibleOnStage(const DisplayObject& node);
[[nodiscard]] bool takesTaps(const DisplayObject& node);
// The text a reader sees: a field's text, or a fixed text's paragraphs by lines.
[[nodiscard]] std::string displayText(const DisplayObject& node);

// The topmost visible object under `root` that takes taps at a stage point, or null.
[[nodiscard]] DisplayObject* hitTest(DisplayObject& root, double stageX, double stageY);

// Pointer input as the phone's runtime delivers it. A tap toggles a checkbox, then runs
// the click handlers of the object and of its ancestors, as the event bubbles.
void tap(DisplayObject& node);
void dispatchRollOver(DisplayObject& node);
void dispatchRollOut(DisplayObject& node);

} // namespace su
