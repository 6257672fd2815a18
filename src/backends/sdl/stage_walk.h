#pragma once

// The one walk through the display list that every pass of the stage renderer takes: the
// objects in drawing order (last child on top), each with where it stands on the stage
// and the opacity it is drawn at. What a pass does at each object, and whether it goes
// into its children, is the pass's own.

#include <cstdint>
#include <optional>

#include "runtime/display.h"

namespace su {

// What the walk does after an object: go into its children, go past them, or end.
enum class Walk { Into, Past, End };

// An object as the walk reaches it.
struct Placed {
    double left = 0; // on the stage
    double top = 0;
    double alpha = 1;         // its own opacity times its ancestors'
    std::uint8_t shown = 255; // alpha as the byte it is drawn at, never 0
};

class StagePass {
public:
    // Whether hidden objects (and what they hold) are walked too.
    [[nodiscard]] virtual bool walksHidden() const { return false; }
    // Whether every object is walked at full opacity, whatever its own and its ancestors'.
    [[nodiscard]] virtual bool walksAtFullOpacity() const { return false; }
    virtual Walk visit(const DisplayObject& node, const Placed& at) = 0;

protected:
    StagePass() = default;
    ~StagePass() = default;
    StagePass(const StagePass&) = default;
    StagePass& operator=(const StagePass&) = default;
};

// Walks the root and what it holds; false when the pass ended the walk.
bool walkStage(const DisplayObject& root, StagePass& pass);

// What a pass paints an object with. The stage renderer is the one painter.
class NodePainter {
public:
    // The object's box, picture and text at its place; its box left out when a layer has
    // laid it already.
    virtual void paint(const DisplayObject& node, double x, double y, std::uint8_t alpha,
                       bool boxLaid) = 0;
    // A fading cover: its colour and, through it, the layer of what lies under it.
    virtual void paintFadingCover(const DisplayObject& node, double x, double y,
                                  std::uint8_t alpha) = 0;
    // Rasterises the object's picture, if it has one, into the raster cache only.
    virtual void warmPicture(const DisplayObject& node, double x, double y) = 0;

protected:
    NodePainter() = default;
    ~NodePainter() = default;
    NodePainter(const NodePainter&) = default;
    NodePainter& operator=(const NodePainter&) = default;
};

// Whether an object with a size stands wholly beyond the stage's edges by more than the
// given reach.
bool offStage(const DisplayObject& node, double x, double y, double reachX, double reachY);

// The colour the object's box is filled with as it stands: darker while pressed, lighter
// under the mouse.
std::optional<Color> boxFill(const DisplayObject& node, const Look& look);
// The same for a box of this look while pressed, under the mouse, or neither.
std::optional<Color> boxFill(const Look& look, bool pressed, bool hovered);

// The last object in drawing order that paints the whole stage in an opaque colour:
// nothing drawn before it can show. Null when none does.
const DisplayObject* topCover(const DisplayObject& root);
// The last object in drawing order that would cover the whole stage in an opaque colour
// but for the opacity it or the clips holding it have while they fade.
const DisplayObject* fadingCover(const DisplayObject& root);

} // namespace su
