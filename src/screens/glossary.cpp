/*
 * Runs the glossary gallery as part of the course timeline. A swipe changes the page number at
 * once, then a handler on the strip's enterFrame moves the strip step by step. Directions that
 * arrive during a slide wait in queuedSlides_ and are started in order as slides end.
 */
#include "screens/glossary.h"

#include "shell/course_timeline.h"

namespace su {

void CourseTimeline::galleryEntry()
{
    wireSecondaryScreen("handleOnKeyDownGlossary");
    platform_.gestures.setGestureMode(true);
    currentGalleryItem = 1;
    totalGalleryItems = kGalleryPages;
    platform_.gestures.swipe.add("fl_SwipeToGoToNextPreviousFrame",
                                 [this](SwipeEvent& e) { fl_SwipeToGoToNextPreviousFrame(e); });
    // A slide cut short by leaving would otherwise leave its count behind: starting from 4, the
    // next slide would stop after 6 steps, 288 px instead of 480.
    slideCounter = 0;
    queuedSlides_.clear();
    timeline_.stop();
}

void CourseTimeline::fl_SwipeToGoToNextPreviousFrame(SwipeEvent& e)
{
    // The subscription outlives the glossary; a swipe elsewhere touches nothing.
    if (at("gallery_items") == nullptr) {
        return;
    }
    // An offset of 1 goes back a page and -1 goes forward. At the first or last page the swipe
    // starts no slide.
    if (e.offsetX == 1) {
        if (currentGalleryItem > 1) {
            currentGalleryItem -= 1;
            slideRight();
        }
    } else if (e.offsetX == -1) {
        if (currentGalleryItem < totalGalleryItems) {
            currentGalleryItem += 1;
            slideLeft();
        }
    }
}

// A swipe that comes while a slide runs changes the page at once and its slide follows
// when the running one ends, so the strip always comes to rest under the page shown.
void CourseTimeline::slideLeft()
{
    startSlide(-1, "moveGalleryLeft");
}

void CourseTimeline::slideRight()
{
    startSlide(1, "moveGalleryRight");
}

void CourseTimeline::startSlide(int direction, const std::string& name)
{
    auto* strip = at("gallery_items");
    if (strip == nullptr) {
        return;
    }
    // Any enterFrame handler on the strip counts as a running slide, so a handler added for
    // another purpose would hold up the queue.
    if (!strip->enterFrame.empty()) {
        queuedSlides_.push_back(direction);
        return;
    }
    strip->enterFrame.add(name,
                          [this, direction, name](FrameEvent&) { moveGallery(direction, name); });
}

void CourseTimeline::moveGallery(int direction, const std::string& name)
{
    auto* strip = at("gallery_items");
    if (strip == nullptr) {
        return;
    }
    strip->x += direction * kGalleryStepPx;
    slideCounter += 1;
    if (slideCounter == kGallerySlideSteps) {
        // The handler goes before the next slide starts, because startSlide() queues the direction
        // again while the strip still has one.
        strip->enterFrame.remove(name);
        slideCounter = 0;
        if (!queuedSlides_.empty()) {
            const int next = queuedSlides_.front();
            queuedSlides_.pop_front();
            startSlide(next, next < 0 ? "moveGalleryLeft" : "moveGalleryRight");
        }
    }
}

void CourseTimeline::onePageGlossaryEntry()
{
    wireSecondaryScreen("");
    onClick("hintButton", "hintButtonClick", [this] { hintButtonClick(); });
}

void CourseTimeline::hintButtonClick()
{
}

} // namespace su
