#pragma once

// The unit in content/ as the tests know it: five lessons, and the frames that its
// screens outside the lessons stand on, which every recorded drive transcript replays
// against. The app itself takes both from the content; a test pins them (wiring_test).

#include <string>
#include <vector>

#include "content/catalogue.h"
#include "storage/progress_files.h"

namespace su::test {

inline constexpr int kLessonCount = 5;
inline constexpr int kTotalFrames = 406;
inline constexpr int kResetFrame = 401;
inline constexpr int kCreditsFrame = 402;
inline constexpr int kPromoFrame = 403;
inline constexpr int kGalleryFrame = 404;
inline constexpr int kOnePageGlossaryFrame = 405;
// The day's review, after the unit's own screens.
inline constexpr int kReviewFrame = 406;

inline int lessonOfFrame(int frame)
{
    return su::lessonOfFrame(frame, kLessonCount);
}

inline std::vector<std::string> ownedFileNames()
{
    return ProgressFiles::ownedFileNames(kLessonCount);
}

} // namespace su::test
