#pragma once

// CourseTimeline: the root of the course. It holds the screen timeline of frames 1 to 405
// with the authored instances, the run's shared state, one object per screen (each in
// screens/, named after it), entered on the frames where the screen table places it and
// left as the playhead moves on, and the registry of the fields that the drive protocol
// reports.

#include <cstdint>
#include <memory>
#include <vector>

#include "content/course_content.h"
#include "course/course_context.h"
#include "course/field_registry.h"
#include "course/frames.h"
#include "course/lesson_progress.h"
#include "course/navigation.h"
#include "course/phrase_player.h"
#include "platform/platform.h"
#include "runtime/timeline.h"
#include "shell/screen_table.h"

namespace su {

class CourseTimeline {
public:
    using Screens = CourseScreens;

    CourseTimeline(Platform& platform, const CourseContent& content);
    ~CourseTimeline();
    CourseTimeline(const CourseTimeline&) = delete;
    CourseTimeline& operator=(const CourseTimeline&) = delete;

    // Registers the fonts and enters frame 1; the timeline plays on to frame 2 at the next
    // display frame.
    void start();

    [[nodiscard]] DisplayTimeline& timeline() { return timeline_; }
    [[nodiscard]] const DisplayTimeline& timeline() const { return timeline_; }

    // The frame of screen n (from 0) of those the learner can reach from the current one,
    // nearest first, or 0 past the last: the next two screens of the course, then the main
    // menu, the glossary and the credits, which most screens lead to, then all the others
    // in course order. The current screen is not among them.
    [[nodiscard]] int screenAhead(int n);
    // Screen n's frame as it would stand on the stage if entered now (the results with
    // the run's counts), or null past the last: for making it ahead of its entry.
    [[nodiscard]] std::shared_ptr<DisplayObject> previewAhead(int n);
    // The screen on the stage as its preview shows it, or null on a frame without one:
    // what a tap on it may show that is not on the stage yet (the reading quiz's meaning,
    // hidden), for making it ahead of the tap.
    [[nodiscard]] std::shared_ptr<DisplayObject> previewShown();
    // A number that changes when the screen does, when an answer changes what the screens
    // ahead would show, when the glossary's strip comes to rest on another page, when
    // another lesson is selected, and when the review sheet moves to another phrase.
    [[nodiscard]] int screenAndAnswers() const;
    [[nodiscard]] DisplayObject& root() { return timeline_.root(); }
    [[nodiscard]] const CourseContent& content() const { return content_; }
    [[nodiscard]] Platform& platform() { return platform_; }
    [[nodiscard]] CourseContext& context() { return context_; }
    [[nodiscard]] const CourseContext& context() const { return context_; }
    [[nodiscard]] RunState& run() { return context_.run(); }
    [[nodiscard]] const RunState& run() const { return context_.run(); }
    [[nodiscard]] const Screens& screens() const { return screens_; }
    // Every frame a screen stands on, as the screen table places them.
    [[nodiscard]] const std::vector<PlacedScreen>& placedScreens() const { return placed_; }
    [[nodiscard]] const FieldRegistry& fields() const { return fields_; }
    // Every handler or change that the screens aimed at a path their frame does not hold.
    [[nodiscard]] const std::vector<WiringMiss>& wiringMisses() const
    {
        return context_.wiringMisses();
    }
    [[nodiscard]] std::uint64_t screenVisit() const { return context_.screenVisit(); }

private:
    void placeScreensOnFrames();
    // The screen the screen table places on the frame, or null.
    [[nodiscard]] const PlacedScreen* placedOn(int frame) const;
    void leaveScreen(int frame);
    void registerFields();
    void registerFonts();

    Platform& platform_;
    const CourseContent& content_;
    DisplayTimeline timeline_;
    CourseContext context_;
    LessonProgress lesson_;
    PhrasePlayer phrase_;
    Navigation navigation_;
    Screens screens_;
    std::vector<PlacedScreen> placed_;
    std::vector<Screen*> screenOnFrame_; // by frame, null where no screen stands
    FieldRegistry fields_;
    bool fontsPending_ = false;
    // The screens reachable from frame aheadFrom_, nearest first.
    int aheadFrom_ = -1;
    std::uint64_t aheadVisit_ = 0;
    int aheadSelected_ = 0;
    std::vector<int> ahead_;
};

} // namespace su
