/*
 * Shows the numbered instruction overlays and remembers which ones the user has chosen to hide.
 * The stored setting sets the checkbox when a clip is created and decides visibility when its
 * stage opens; closing the overlay writes the checkbox back. The info buttons show an overlay
 * whatever the setting says.
 */
#include "runtime/log.h"
#include "shell/course_timeline.h"

namespace su {

namespace {

// Overlay 2 is stored under HideInfo2 and cached in HideMsg[1]. The value "1" means hidden;
// anything else, including an empty value, lets the overlay show.
std::string settingName(int overlay)
{
    return "HideInfo" + std::to_string(overlay);
}

std::string overlayInstance(int overlay)
{
    return "infoMessage" + std::to_string(overlay);
}

} // namespace

// The overlay clip's own first-frame script: it runs each time the clip is created.
void CourseTimeline::overlayCreated(DisplayObject& overlay, int index)
{
    if (auto* box = overlay.child("hideMsgCheckbox")) {
        TextFormat format;
        format.font = "Verdana";
        format.size = 14;
        format.color = Color{0xff, 0xff, 0xff, 0xff};
        format.align = Align::Left;
        box->labelFormat = format;
        box->selected = readSetting(settingName(index)) == "1";
    }
    if (auto* back = overlay.child("msgBackLayer")) {
        // The handler is stored inside the overlay's own child, so a shared pointer here would
        // keep the overlay alive through itself.
        auto weak = overlay.weak_from_this();
        back->click.add("msgBackLayerClick", [this, weak, index](MouseEvent&) {
            if (auto o = weak.lock()) {
                msgBackLayerClick(*o, index);
            }
        });
    }
}

void CourseTimeline::msgBackLayerClick(DisplayObject& overlay, int index)
{
    const auto* box = overlay.child("hideMsgCheckbox");
    // An unticked or absent checkbox writes "0", which also undoes an earlier choice to hide.
    saveSetting(settingName(index), box != nullptr && box->selected ? "1" : "0");
    setVisible(overlayInstance(index), false);
}

void CourseTimeline::listenStageOverlay()
{
    HideMsg[0] = readSetting(settingName(1));
    setVisible(overlayInstance(1), HideMsg[0] != "1");
    onClick("infoButton", "infoButtonClick", [this] { infoButtonClick(); });
}

void CourseTimeline::questionStageOverlay()
{
    // Both quiz overlays are hidden first, so at most one of them shows, picked by the stored
    // listening pass.
    setVisible(overlayInstance(2), false);
    setVisible(overlayInstance(3), false);
    HideMsg[1] = readSetting(settingName(2));
    HideMsg[2] = readSetting(settingName(3));
    if (storedListeningPass()) {
        setVisible(overlayInstance(3), HideMsg[2] != "1");
    } else {
        setVisible(overlayInstance(2), HideMsg[1] != "1");
    }
}

void CourseTimeline::readingStageOverlay()
{
    HideMsg[3] = readSetting(settingName(4));
    setVisible(overlayInstance(4), HideMsg[3] != "1");
    onClick("infoButton3", "infoButton3Click", [this] { infoButton3Click(); });
}

void CourseTimeline::infoButtonClick()
{
    setVisible(overlayInstance(1), true);
}

void CourseTimeline::infoButton2Click()
{
    setVisible(overlayInstance(storedListeningPass() ? 3 : 2), true);
}

void CourseTimeline::infoButton3Click()
{
    setVisible(overlayInstance(4), true);
}

} // namespace su
