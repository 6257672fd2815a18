/*
 * Walks the display tree depth first, each parent before its children, and answers questions about
 * what is shown. walkStage starts walkFrom at the stage origin with full opacity; walkFrom adds up
 * positions, multiplies opacities and obeys the Walk value that the pass's visit returns. The
 * cover searches are passes too: both keep the latest match, so the topmost one wins. Their cover
 * test takes its colour from boxFill, so pressing or hovering a box can change the answer.
 */
#include "backends/sdl/stage_walk.h"

#include <algorithm>
#include <cmath>

namespace su {

namespace {

constexpr double kPressedShade = 0.85;
constexpr double kHoverLighten = 0.10;

std::uint8_t channel(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// False means that the pass ended the walk, and each level hands it straight up. A skipped object
// returns true, so its siblings are still walked.
bool walkFrom(const DisplayObject& node, StagePass& pass, double x, double y, double alpha)
{
    if (!node.visible && !pass.walksHidden()) {
        return true;
    }
    const double a = pass.walksAtFullOpacity() ? 1.0 : alpha * std::clamp(node.alpha, 0.0, 1.0);
    // An opacity that rounds to 0 skips the object and all it holds: 0.001 gives 0.255 and so 0,
    // while 0.002 gives 0.51 and so 1.
    const auto shown = static_cast<std::uint8_t>(std::clamp(std::lround(a * 255), 0L, 255L));
    if (shown == 0) {
        return true;
    }
    const Placed at{x + node.x, y + node.y, a, shown};
    switch (pass.visit(node, at)) {
    case Walk::End:
        return false;
    case Walk::Past:
        return true;
    case Walk::Into:
        break;
    }
    for (const auto& child : node.children()) {
        if (!walkFrom(*child, pass, at.left, at.top, a)) {
            return false;
        }
    }
    return true;
}

// Whether the object's own box is an opaque plain colour over the whole stage.
bool coversStage(const DisplayObject& node, const Placed& at)
{
    const Look* look = node.look.get();
    // A pressedFill has an alpha of its own, so the colour in use is tested besides the plain
    // fill.
    return look != nullptr && look->fill && look->fill->a == 255 &&
           boxFill(node, *look)->a == 255 && look->radius <= 0 &&
           !(look->stroke && look->strokeWidth > 0) && at.left <= 0 && at.top <= 0 &&
           at.left + node.width >= kStageWidth && at.top + node.height >= kStageHeight;
}

// A search through what is shown, for the last object that `found` accepts.
template <typename Accept, typename Enter> class Search final : public StagePass {
public:
    Search(Accept accept, Enter enter) : accept_(accept), enter_(enter) {}
    Walk visit(const DisplayObject& node, const Placed& at) override
    {
        // Refusing an object drops its children too. For topCover that loses nothing: opacities
        // multiply by at most 1, so no child gets back to full.
        if (!enter_(at)) {
            return Walk::Past;
        }
        if (accept_(node, at)) {
            found_ = &node;
        }
        return Walk::Into;
    }
    [[nodiscard]] const DisplayObject* found() const { return found_; }

private:
    Accept accept_;
    Enter enter_;
    const DisplayObject* found_ = nullptr;
};

template <typename Accept, typename Enter>
const DisplayObject* lastShown(const DisplayObject& root, Accept accept, Enter enter)
{
    Search<Accept, Enter> search(accept, enter);
    walkStage(root, search);
    return search.found();
}

} // namespace

bool walkStage(const DisplayObject& root, StagePass& pass)
{
    return walkFrom(root, pass, 0, 0, 1.0);
}

bool offStage(const DisplayObject& node, double x, double y, double reachX, double reachY)
{
    // An object with no width or no height is not counted as off stage. Touching the limit is
    // enough: at a reach of 0, a box 100 wide is off at x = -100 but not at -99.
    return node.width > 0 && node.height > 0 &&
           (x + node.width <= -reachX || x >= kStageWidth + reachX || y + node.height <= -reachY ||
            y >= kStageHeight + reachY);
}

std::optional<Color> boxFill(const DisplayObject& node, const Look& look)
{
    return boxFill(look, node.pressed, node.hovered);
}

std::optional<Color> boxFill(const Look& look, bool pressed, bool hovered)
{
    if (look.fill && pressed) {
        if (look.pressedFill) {
            return look.pressedFill;
        }
        // Pressed wins over hovered. Without a pressedFill each channel is scaled, so 200 becomes
        // 170.
        const Color c = *look.fill;
        return Color{channel(c.r * kPressedShade), channel(c.g * kPressedShade),
                     channel(c.b * kPressedShade), c.a};
    }
    if (look.fill && hovered) {
        // Each channel goes a tenth of the way to white: 55 becomes 55 + 20 = 75.
        const Color c = *look.fill;
        return Color{channel(c.r + (255 - c.r) * kHoverLighten),
                     channel(c.g + (255 - c.g) * kHoverLighten),
                     channel(c.b + (255 - c.b) * kHoverLighten), c.a};
    }
    return look.fill;
}

const DisplayObject* topCover(const DisplayObject& root)
{
    // Only what is drawn at full opacity can hide what lies under it.
    return lastShown(
        root, [](const DisplayObject& node, const Placed& at) { return coversStage(node, at); },
        [](const Placed& at) { return at.alpha >= 1; });
}

const DisplayObject* fadingCover(const DisplayObject& root)
{
    return lastShown(
        root,
        [](const DisplayObject& node, const Placed& at) {
            return at.shown < 255 && coversStage(node, at);
        },
        [](const Placed&) { return true; });
}

} // namespace su
