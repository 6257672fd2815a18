#pragma once

// The glossary gallery: a strip of pages that swipes move one page at a time.

namespace su {

inline constexpr double kGalleryPageWidth = 480;
inline constexpr int kGalleryPages = 9;
inline constexpr double kGalleryStepPx = 48;  // per display frame
inline constexpr int kGallerySlideSteps = 10; // 10 steps of 48 px: one page

} // namespace su
