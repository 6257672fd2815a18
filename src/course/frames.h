#pragma once

// Where the main menu stands on the timeline, before every lesson; the lessons' frames and
// those of the screens after them follow from the content (content/catalogue.h and
// CourseContent::frames).

namespace su {

inline constexpr int kMainMenuFrame = 2;
inline constexpr const char* kStoreName = "zeqLearnApp";

} // namespace su
