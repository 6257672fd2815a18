#pragma once

// Where the screens outside the lessons stand on the timeline; the lessons' own frames
// follow from content/catalogue.h.

namespace su {

inline constexpr int kTotalFrames = 406;
inline constexpr int kMainMenuFrame = 2;
inline constexpr int kResetFrame = 401;
inline constexpr int kCreditsFrame = 402;
inline constexpr int kPromoFrame = 403;
inline constexpr int kGalleryFrame = 404;
inline constexpr int kOnePageGlossaryFrame = 405;
inline constexpr int kReviewFrame = 406; // the day's review, from the main menu's card
inline constexpr const char* kStoreName = "zeqLearnApp";

} // namespace su
