#include "screens/glossary_screen.h"

namespace su {

void GlossaryScreen::entry()
{
    navigation_.wireSecondaryScreen("handleOnKeyDownGlossary");
    auto& gestures = context_.platform().gestures;
    gestures.setGestureMode(true);
    pages_.current = 1;
    pages_.total = kGalleryPages;
    gestures.swipe.add("fl_SwipeToGoToNextPreviousFrame", [this](SwipeEvent& e) { turnPage(e); });
    pages_.slideSteps = 0;
    queuedSlides_.clear();
    context_.timeline().stop();
}

void GlossaryScreen::turnPage(SwipeEvent& e)
{
    // The subscription outlives the glossary; a swipe elsewhere touches nothing.
    if (context_.probe("gallery_items") == nullptr) {
        return;
    }
    if (e.offsetX == 1) {
        if (pages_.current > 1) {
            pages_.current -= 1;
            slideRight();
        }
    } else if (e.offsetX == -1) {
        if (pages_.current < pages_.total) {
            pages_.current += 1;
            slideLeft();
        }
    }
}

// A swipe that comes while a slide runs changes the page at once and its slide follows
// when the running one ends, so the strip always comes to rest under the page shown.
void GlossaryScreen::slideLeft()
{
    startSlide(-1, "moveGalleryLeft");
}

void GlossaryScreen::slideRight()
{
    startSlide(1, "moveGalleryRight");
}

void GlossaryScreen::startSlide(int direction, const std::string& name)
{
    auto* strip = context_.probe("gallery_items");
    if (strip == nullptr) {
        return;
    }
    if (!strip->enterFrame.empty()) {
        queuedSlides_.push_back(direction);
        return;
    }
    strip->enterFrame.add(name,
                          [this, direction, name](FrameEvent&) { moveGallery(direction, name); });
}

void GlossaryScreen::moveGallery(int direction, const std::string& name)
{
    auto* strip = context_.probe("gallery_items");
    if (strip == nullptr) {
        return;
    }
    strip->x += direction * kGalleryStepPx;
    pages_.slideSteps += 1;
    if (pages_.slideSteps == kGallerySlideSteps) {
        strip->enterFrame.remove(name);
        pages_.slideSteps = 0;
        if (!queuedSlides_.empty()) {
            const int next = queuedSlides_.front();
            queuedSlides_.pop_front();
            startSlide(next, next < 0 ? "moveGalleryLeft" : "moveGalleryRight");
        }
    }
}

} // namespace su
