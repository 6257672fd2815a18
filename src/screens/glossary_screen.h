#pragma once

// The glossary gallery: a strip of pages that swipes move one page at a time, with a
// row of dots under it that marks the page shown. A tap on an entry speaks its phrase.

#include <deque>
#include <string>

#include "course/secondary_screen.h"

namespace su {

inline constexpr double kGalleryPageWidth = 480;
inline constexpr int kGalleryPages = 9;
inline constexpr double kGalleryStepPx = 48;  // per display frame
inline constexpr int kGallerySlideSteps = 10; // 10 steps of 48 px: one page

class GlossaryScreen : public SecondaryScreen {
public:
    // The page shown and the running slide, under the names the drive protocol reports.
    struct Pages {
        double current = 0;    // currentGalleryItem
        double total = 0;      // totalGalleryItems
        double slideSteps = 0; // slideCounter: steps of the running slide so far
    };

    GlossaryScreen(CourseContext& context, Navigation& navigation)
        : SecondaryScreen(context, navigation)
    {
    }

    void enter(const ScreenPlace& at) override;
    [[nodiscard]] const Pages& pages() const { return pages_; }

private:
    void turnPage(SwipeEvent& e);
    void slideLeft();
    void slideRight();
    void startSlide(int direction, const std::string& name);
    void moveGallery(int direction, const std::string& name);
    void wireEntries();
    void entryTapped(int entry);
    void showPageDots();

    Pages pages_;
    std::deque<int> queuedSlides_; // slides waiting for the running one
};

} // namespace su
