#pragma once

// Drawing one frame: each object shown on the stage painted in drawing order. Under an
// opaque cover over the whole stage nothing is painted until the cover is reached; a
// cover that fades is painted with the layer of what lies under it. Drawing that layer
// itself ends where the cover it lies under begins.

#include <vector>

#include "backends/sdl/stage_walk.h"

namespace su {

class DrawPass final : public StagePass {
public:
    // `cover`: the opaque (or fading, when `fading` says so) cover of this frame, or null.
    // `stopAt`: where drawing ends, for the layer under a cover; null to draw everything.
    DrawPass(NodePainter& painter, const DisplayObject* cover, bool fading,
             const DisplayObject* stopAt = nullptr);

    Walk visit(const DisplayObject& node, const Placed& at) override;

private:
    NodePainter& painter_;
    // The cover and its ancestors, cover first; emptied once drawing reaches it.
    std::vector<const DisplayObject*> coverChain_;
    const DisplayObject* fading_;
    const DisplayObject* stopAt_;
};

} // namespace su
