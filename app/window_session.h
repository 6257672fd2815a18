#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "content/course_content.h"
#include "platform/calendar.h"

namespace su {

// The window's own notices.
inline constexpr const char* kNoSoundNotice = "No sound device: the listening exercises need sound";
inline constexpr const char* kLinkFailedNotice = "The link could not be opened on this desktop";
// Begins the notice of a save that failed; the folder and the reason follow.
inline constexpr const char* kSaveFailedNotice = "Progress is not being saved: ";
inline constexpr int kReviewNoticeMs = 10000;

struct WindowOptions {
    std::filesystem::path dataDir;
    // Where rasterised pictures are kept; empty keeps none.
    std::filesystem::path pictureCacheDir;
    std::uint64_t seed = 0;
    bool fullscreen = false;
    bool exitAfterFirstFrame = false;
    // The date of the run (from --today), which then moves on with the window's clock;
    // the local date when not given.
    std::optional<Day> today;
    // A notice the window shows first, until tapped (the one-time move of progress); the
    // window's other notices wait until it is gone.
    std::string startNotice;
};

// Where the window keeps rasterised pictures: the user's cache folder, or, for a run
// given its own data folder, a folder inside it, so that such a run writes nothing else.
std::filesystem::path pictureCacheDir(const std::filesystem::path& dataDir, bool dataDirGiven);

// The app a learner uses: the course in a desktop window with real sound. Returns the
// process's exit code.
int runWindowSession(const CourseContent& content, const WindowOptions& options);

} // namespace su
