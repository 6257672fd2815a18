#include "backends/sdl/prepare_pass.h"

namespace su {

Walk PreparePass::visit(const DisplayObject& node, const Placed& at)
{
    if (offStage(node, at.left, at.top, kStageWidth, kStageHeight)) {
        return Walk::Into;
    }
    if (reach_ == Reach::PicturesOnly) {
        // Texts and boxes cost little and would only take up memory; pictures rasterised
        // take room only on disk.
        painter_.warmPicture(node, at.left, at.top);
    } else {
        painter_.paint(node, at.left, at.top, 255, false);
    }
    return Walk::Into;
}

} // namespace su
