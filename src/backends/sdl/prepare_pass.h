#pragma once

// Preparing ahead: the textures, or for a screen not yet on the stage only the rasterised
// pictures, that coming frames will draw, made without drawing anything. Every object is
// made at full opacity, faded out or not, and up to one stage's width or height past each
// edge: what the next slide brings on.

#include "backends/sdl/stage_walk.h"

namespace su {

class PreparePass final : public StagePass {
public:
    enum class Reach {
        Shown,        // what shows on the stage, or will once faded in or slid on
        HiddenToo,    // and the hidden objects, which a tap may show
        PicturesOnly, // a screen not yet on the stage: its pictures, hidden ones too
    };

    PreparePass(NodePainter& painter, Reach reach) : painter_(painter), reach_(reach) {}

    [[nodiscard]] bool walksHidden() const override { return reach_ != Reach::Shown; }
    [[nodiscard]] bool walksAtFullOpacity() const override { return true; }
    Walk visit(const DisplayObject& node, const Placed& at) override;

private:
    NodePainter& painter_;
    Reach reach_;
};

} // namespace su
