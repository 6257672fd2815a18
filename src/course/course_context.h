#pragma once

// What every screen of the course works with: the platform, the authored content, the
// timeline, the run's shared state and the progress files. Controls are reached by their
// path on stage; a handler or a change aimed at a path that the current frame does not
// hold is recorded as a wiring miss, so that a misspelt name fails a test instead of
// doing nothing. A screen that only asks whether something is there uses probe().

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "content/course_content.h"
#include "course/review_progress.h"
#include "course/run_state.h"
#include "platform/platform.h"
#include "runtime/timeline.h"
#include "storage/progress_files.h"

namespace su {

struct WiringMiss {
    int frame;
    std::string path;
    std::string use; // the handler or change that wanted the path
};

class CourseContext {
public:
    CourseContext(Platform& platform, const CourseContent& content, DisplayTimeline& timeline);

    [[nodiscard]] Platform& platform() { return platform_; }
    [[nodiscard]] const CourseContent& content() const { return content_; }
    [[nodiscard]] DisplayTimeline& timeline() { return timeline_; }
    [[nodiscard]] RunState& run() { return run_; }
    [[nodiscard]] const RunState& run() const { return run_; }
    [[nodiscard]] ReviewProgress& review() { return review_; }
    [[nodiscard]] const ReviewProgress& review() const { return review_; }

    // The instance at a path on stage, or null; never a miss.
    [[nodiscard]] DisplayObject* probe(std::string_view path) const;
    // The instance at a path that the current frame must hold; a miss when it does not.
    DisplayObject* control(std::string_view path, std::string_view use);
    void onClick(std::string_view path, const std::string& name, std::function<void()> fn);
    void offClick(std::string_view path, const std::string& name);
    // Roll-over and roll-out handlers that do nothing, under the app's names.
    void onRoll(std::string_view path, const std::string& overName, const std::string& outName);
    void setVisible(std::string_view path, bool visible);
    void setText(std::string_view path, const std::string& text);
    [[nodiscard]] const std::vector<WiringMiss>& wiringMisses() const { return misses_; }
    // For a deliberate probe through the checked calls, as a test makes one.
    void clearWiringMisses() { misses_.clear(); }

    // A new visit of a screen begins with every change of frame; taps that are ignored
    // "until the screen changes" compare against it.
    [[nodiscard]] std::uint64_t screenVisit() const { return screenVisit_; }
    void beginScreenVisit() { ++screenVisit_; }

    // Score and setting files, each read and write traced under --verbose.
    void saveScoreFile(const std::string& lesson, std::int32_t correct, std::int32_t wrong,
                       std::int32_t skipped);
    std::string readScoreFile(const std::string& lesson);
    // The same text read without a trace, for what is made ahead of a screen's entry.
    [[nodiscard]] std::string peekScoreFile(const std::string& lesson) const;
    void saveSetting(const std::string& settingName, const std::string& settingValue);
    std::string readSetting(const std::string& settingName);
    void resetApp();

private:
    Platform& platform_;
    const CourseContent& content_;
    DisplayTimeline& timeline_;
    ProgressFiles progress_;
    ReviewProgress review_;
    RunState run_;
    std::vector<WiringMiss> misses_;
    std::uint64_t screenVisit_ = 0;
};

} // namespace su
