/*
 * Controls the instruction overlays of the listen, quiz and reading screens through the course
 * context. created() prepares a clip from its stored setting, the stage methods decide whether it
 * shows on entry, and closeOverlay() saves the choice. Overlays 1 to 3 also share
 * playsWhenCovered_ with the phrase player, so that closing one can repeat a phrase that was
 * spoken underneath it.
 */
#include "screens/instruction_overlays.h"

#include "course/controls.h"

namespace su {

namespace {

std::string settingName(int overlay)
{
    return "HideInfo" + std::to_string(overlay);
}

std::string overlayInstance(int overlay)
{
    return "infoMessage" + std::to_string(overlay);
}

// The authored clip class of each overlay, in overlay order.
constexpr int kReadingOverlay = 4; // the one overlay over a screen without a phrase

// Position i - 1 belongs to overlay i: "infoMessage3_59" gives index 3, and with it the setting
// HideInfo3 and the instance infoMessage3.
constexpr std::array<const char*, kOverlayCount> kOverlayClasses = {
    "infoMessage1_29", "infoMessage2_58", "infoMessage3_59", "infoMessage4_94"};

} // namespace

void InstructionOverlays::created(DisplayObject& overlay)
{
    int index = 0;
    for (int i = 1; i <= kOverlayCount; ++i) {
        if (overlay.className == kOverlayClasses[static_cast<std::size_t>(i - 1)]) {
            index = i;
        }
    }
    // Index 0 means the class is not in the table, so instances of other classes pass through
    // unchanged.
    if (index == 0) {
        return;
    }
    if (auto* box = overlay.find("hideMsgCheckbox")) {
        TextFormat format;
        format.font = "Verdana";
        format.size = kOverlayLabelSize;
        format.color = Color{0xff, 0xff, 0xff, 0xff};
        format.align = Align::Left;
        box->labelFormat = format;
        box->selected = context_.readSetting(settingName(index)) == "1";
    }
    if (auto* back = overlay.find("msgBackLayer")) {
        // The handler belongs to a part of the overlay, so it holds the overlay weakly to avoid a
        // cycle of ownership.
        auto weak = overlay.weak_from_this();
        back->click.add("msgBackLayerClick", [this, weak, index](MouseEvent&) {
            if (auto o = weak.lock()) {
                closeOverlay(*o, index);
            }
        });
    }
}

void InstructionOverlays::closeOverlay(DisplayObject& overlay, int index)
{
    const auto* box = overlay.find("hideMsgCheckbox");
    context_.saveSetting(settingName(index), box != nullptr && box->selected ? "1" : "0");
    context_.setVisible(overlayInstance(index), false);
    // If the count was 3 at opening and is 4 now, a phrase played while the overlay lay over it
    // and is repeated. An equal count means nothing was missed. The overlay is hidden before the
    // replay begins.
    if (index != kReadingOverlay && phrase_.delayedPlays() != playsWhenCovered_) {
        phrase_.replayPhrase();
    }
}

// The overlays of the listen screens and of the quiz lie over a phrase that is spoken; the
// count of spoken phrases at their opening tells their closing whether one was missed.
void InstructionOverlays::showOverlay(int index, bool shown)
{
    context_.setVisible(overlayInstance(index), shown);
    // Opening alone records the count. A call that hides the overlay leaves the earlier value in
    // place.
    if (shown) {
        playsWhenCovered_ = phrase_.delayedPlays();
    }
}

void InstructionOverlays::listenStageOverlay()
{
    hideMsg_[0] = context_.readSetting(settingName(1));
    showOverlay(1, hideMsg_[0] != "1");
    static constexpr Control<InstructionOverlays> kInfo[] = {
        {"infoButton", "infoButtonClick", &InstructionOverlays::reopenListenInstructions},
    };
    wireControls(context_, *this, kInfo);
}

void InstructionOverlays::questionStageOverlay()
{
    // These go through setVisible() directly, since hiding needs no count. One of the two may then
    // be shown, according to the stored listening pass.
    context_.setVisible(overlayInstance(2), false);
    context_.setVisible(overlayInstance(3), false);
    hideMsg_[1] = context_.readSetting(settingName(2));
    hideMsg_[2] = context_.readSetting(settingName(3));
    if (lesson_.storedListeningPass()) {
        showOverlay(3, hideMsg_[2] != "1");
    } else {
        showOverlay(2, hideMsg_[1] != "1");
    }
}

void InstructionOverlays::readingStageOverlay()
{
    hideMsg_[3] = context_.readSetting(settingName(4));
    // Overlay 4 bypasses showOverlay() here and when reopened, so no count is recorded for it. The
    // exception for kReadingOverlay in closeOverlay() depends on this.
    context_.setVisible(overlayInstance(4), hideMsg_[3] != "1");
    static constexpr Control<InstructionOverlays> kInfo[] = {
        {"infoButton3", "infoButton3Click", &InstructionOverlays::reopenReadingInstructions},
    };
    wireControls(context_, *this, kInfo);
}

void InstructionOverlays::reopenListenInstructions()
{
    showOverlay(1, true);
}

void InstructionOverlays::reopenQuizInstructions()
{
    // Picks the overlay by the same test as questionStageOverlay(), but ignores the stored choice
    // to hide, and records a new count so that closing compares against this opening.
    showOverlay(lesson_.storedListeningPass() ? 3 : 2, true);
}

void InstructionOverlays::reopenReadingInstructions()
{
    context_.setVisible(overlayInstance(4), true);
}

} // namespace su
