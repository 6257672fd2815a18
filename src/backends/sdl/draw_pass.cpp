#include "backends/sdl/draw_pass.h"

#include <algorithm>

namespace su {

DrawPass::DrawPass(NodePainter& painter, const DisplayObject* cover, bool fading,
                   const DisplayObject* stopAt)
    : painter_(painter), fading_(fading ? cover : nullptr), stopAt_(stopAt)
{
    for (const DisplayObject* at = cover; at != nullptr; at = at->parent()) {
        coverChain_.push_back(at);
    }
}

Walk DrawPass::visit(const DisplayObject& node, const Placed& at)
{
    if (&node == stopAt_) {
        return Walk::End; // the layer under the cover is drawn
    }
    bool boxLaid = false;
    if (!coverChain_.empty()) {
        // Until the cover is reached, only the objects that hold it are entered, and they
        // paint nothing of their own: everything so far lies under it.
        if (&node != coverChain_.front()) {
            const bool holds =
                std::find(coverChain_.begin(), coverChain_.end(), &node) != coverChain_.end();
            return holds ? Walk::Into : Walk::Past;
        }
        coverChain_.clear();
        if (&node == fading_) {
            painter_.paintFadingCover(node, at.left, at.top, at.shown);
            boxLaid = true;
        }
    }
    if (!offStage(node, at.left, at.top, 0, 0)) {
        painter_.paint(node, at.left, at.top, at.shown, boxLaid);
    }
    return Walk::Into;
}

} // namespace su
