#pragma once

// Everything authored that the course shows, loaded from the content folder before the
// first frame: the lessons, the placed instances of every screen, the fonts, the credit
// links and the store's publisher.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/catalogue.h"
#include "runtime/timeline.h"

namespace su {

struct StagePoint {
    double x = 0;
    double y = 0;
};

// Where the unit's screens stand on the timeline: the lessons' from frame 5 on, then the
// screens outside the lessons, one frame each.
struct UnitFrames {
    int lessonCount = 0;
    // The screens outside the lessons by the names layout/screens.json gives them, in the
    // order of their frames from firstFrameAfterLessons(lessonCount).
    std::vector<std::string> afterLessons;

    [[nodiscard]] std::optional<int> frameOf(const std::string& screen) const;
    [[nodiscard]] int total() const
    {
        return firstFrameAfterLessons(lessonCount) + static_cast<int>(afterLessons.size()) - 1;
    }
};

struct CourseContent {
    std::filesystem::path dir;
    LessonCatalogue catalogue;
    UnitFrames frames;
    std::vector<Placement> instances; // in drawing order
    // Lesson n's instances (from 2 on), made from the lesson template when first asked for;
    // lesson 1's are among `instances`, read at start, which also checks the template.
    // They come after every other instance in drawing order, and each lesson's lie on the
    // frames from baseFrame(n) to baseFrame(n) + lessonFrameCount - 1.
    std::function<std::vector<Placement>(int lesson)> lessonInstances;
    int lessonFrameCount = 0;
    std::string fontRegular; // asset paths of the "Verdana" family
    std::string fontBold;
    std::vector<std::string> creditLinks; // entry n belongs to creditPhoto<n>
    std::string storePublisher = "KorvelApps";
    // The 2 x 2 grid of the picture questions: top left, top right, bottom left, bottom
    // right, and where a feedback icon stands from the corner of its button.
    std::array<StagePoint, 4> answerCells{};
    StagePoint answerIconOffset{};
    // The sound of glossary entry n at n - 1, empty for an entry without a course phrase.
    std::vector<std::string> glossarySounds;
    std::vector<std::string> soundFiles;   // every sound file the course plays, slow ones too
    std::vector<std::string> pictureFiles; // every picture file the screens draw
};

// The sound asset of a phrase's slow recording, which is named after the phrase's own.
inline std::string slowSound(const std::string& sound)
{
    return sound + "_slow";
}

// Finds an installed font of the system by its family name and weight: the file's path,
// or nothing when the system has no such font. A content folder without fonts of its own
// (an installed copy) takes them from here.
using SystemFontFinder =
    std::function<std::optional<std::string>(const std::string& family, bool bold)>;

// Loads and checks the content folder. On failure, `error` names the file at fault and the
// key in it. A font the folder leaves out is asked of `systemFonts`, when given.
std::optional<CourseContent> loadCourseContent(const std::filesystem::path& dir, std::string& error,
                                               const SystemFontFinder& systemFonts = {});
// Every fault of a content folder, each naming its file and key; empty when it loads.
// `alsoCheck` adds the faults that the caller finds in what could be read.
using ContentCheck = std::function<std::vector<std::string>(const CourseContent&)>;
std::vector<std::string> checkCourseContent(const std::filesystem::path& dir,
                                            const SystemFontFinder& systemFonts = {},
                                            const ContentCheck& alsoCheck = {});

// The store search address for a publisher.
std::string storeLink(const std::string& publisher);

} // namespace su
