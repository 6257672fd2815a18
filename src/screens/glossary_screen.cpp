#include "screens/glossary_screen.h"

#include "course/controls.h"

namespace su {

namespace {

constexpr double kDotShownAlpha = 1.0;
constexpr double kDotOtherAlpha = 0.35;

std::string entryPath(int entry)
{
    return "gallery_items.imageHolder_275.glossaryEntry" + std::to_string(entry);
}

} // namespace

void GlossaryScreen::enter(const ScreenPlace& /*at*/)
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
    wireEntries();
    showPageDots();
}

// An entry whose phrase the course does not record stays silent and is no control: its
// area is hidden, so that neither a tap nor the keyboard's focus finds it.
void GlossaryScreen::wireEntries()
{
    const auto& sounds = context_.content().glossarySounds;
    const int count = static_cast<int>(sounds.size());
    for (int n = 1; n <= count; ++n) {
        if (sounds[static_cast<std::size_t>(n - 1)].empty()) {
            context_.setVisible(entryPath(n), false);
        }
    }
    const ControlFamily entries{
        count, entryPath, [](int n) { return "glossaryEntry" + std::to_string(n) + "Click"; },
        {},    {},
    };
    wireFamily(context_, entries, [this](int n) { entryTapped(n); });
}

void GlossaryScreen::entryTapped(int entry)
{
    const auto& sounds = context_.content().glossarySounds;
    const auto& sound = sounds.at(static_cast<std::size_t>(entry - 1));
    if (!sound.empty()) {
        context_.platform().audio.play(sound);
    }
}

void GlossaryScreen::showPageDots()
{
    for (int page = 1; page <= kGalleryPages; ++page) {
        if (auto* dot = context_.control("pageDots.dot" + std::to_string(page), "showPage")) {
            dot->alpha = page == static_cast<int>(pages_.current) ? kDotShownAlpha : kDotOtherAlpha;
        }
    }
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
            showPageDots();
            slideRight();
        }
    } else if (e.offsetX == -1) {
        if (pages_.current < pages_.total) {
            pages_.current += 1;
            showPageDots();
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
