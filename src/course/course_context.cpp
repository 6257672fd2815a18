/*
 * Gives the course's screens one way to reach what stands on stage and what is stored. Handlers
 * and property changes go through control(), which looks the path up afresh on the current stage;
 * a path that is not there is logged and recorded, and the call then does nothing. Scores and
 * settings pass through to the stored progress, with a log line for each.
 */
#include "course/course_context.h"

#include "runtime/log.h"

namespace su {

namespace {

// A run that keeps missing would otherwise grow the record without end.
constexpr std::size_t kMaxRecordedMisses = 64;

} // namespace

// review_ is built from progress_, so progress_ must be declared before it in the class: members
// are initialised in the order of declaration, not of this list.
CourseContext::CourseContext(Platform& platform, const CourseContent& content,
                             DisplayTimeline& timeline)
    : platform_(platform), content_(content), timeline_(timeline),
      progress_(platform.storage, content.catalogue.lessonCount()),
      review_(progress_, platform.calendar, content.catalogue)
{
}

DisplayObject* CourseContext::probe(std::string_view path) const
{
    return timeline_.root().find(path);
}

// Returns null on a miss, so callers must test the result. `use` says what the control was wanted
// for, a handler's name or a property. probe() is the same search without a record.
DisplayObject* CourseContext::control(std::string_view path, std::string_view use)
{
    if (auto* o = probe(path)) {
        return o;
    }
    const int frame = timeline_.currentFrame();
    debugLog("no " + std::string(path) + " on frame " + std::to_string(frame) + " for " +
             std::string(use));
    // Past the limit a miss is still logged, just no longer recorded.
    if (misses_.size() < kMaxRecordedMisses) {
        misses_.push_back(WiringMiss{frame, std::string(path), std::string(use)});
    }
    return nullptr;
}

void CourseContext::onClick(std::string_view path, const std::string& name,
                            std::function<void()> fn)
{
    if (auto* o = control(path, name)) {
        // The wrapper drops the mouse event, as the screens' routines take none. The name is the
        // key by which offClick removes the handler.
        o->click.add(name, [fn = std::move(fn)](MouseEvent&) { fn(); });
    }
}

void CourseContext::offClick(std::string_view path, const std::string& name)
{
    if (auto* o = control(path, name)) {
        o->click.remove(name);
    }
}

void CourseContext::onRoll(std::string_view path, const std::string& overName,
                           const std::string& outName)
{
    if (auto* o = control(path, overName)) {
        // Both handlers are empty: what this registers is their names. One lookup serves the pair,
        // so a miss is recorded once, under the roll-over name.
        o->rollOver.add(overName, [](MouseEvent&) {});
        o->rollOut.add(outName, [](MouseEvent&) {});
    }
}

void CourseContext::setVisible(std::string_view path, bool visible)
{
    if (auto* o = control(path, "visible")) {
        o->visible = visible;
    }
}

void CourseContext::setText(std::string_view path, const std::string& text)
{
    if (auto* o = control(path, "text")) {
        o->text = text;
    }
}

void CourseContext::saveScoreFile(const std::string& lesson, std::int32_t correct,
                                  std::int32_t wrong, std::int32_t skipped)
{
    progress_.saveScoreFile(lesson, correct, wrong, skipped);
    debugLog("wrote " + platform_.storage.pathOf(ProgressFiles::scoreFileName(lesson)));
}

std::string CourseContext::readScoreFile(const std::string& lesson)
{
    auto text = progress_.readScoreFile(lesson);
    debugLog("read " + platform_.storage.pathOf(ProgressFiles::scoreFileName(lesson)) + ": " +
             text);
    return text;
}

// Gives the same text as readScoreFile but writes no log line.
std::string CourseContext::peekScoreFile(const std::string& lesson) const
{
    return progress_.readScoreFile(lesson);
}

void CourseContext::saveSetting(const std::string& settingName, const std::string& settingValue)
{
    progress_.saveSetting(settingName, settingValue);
    debugLog("wrote " + platform_.storage.pathOf(ProgressFiles::settingFileName(settingName)) +
             ": " + settingValue);
}

std::string CourseContext::readSetting(const std::string& settingName)
{
    auto value = progress_.readSetting(settingName);
    debugLog("read " + platform_.storage.pathOf(ProgressFiles::settingFileName(settingName)) +
             ": " + value);
    return value;
}

void CourseContext::resetApp()
{
    progress_.resetApp();
    // The review was built on the progress, so it is told to forget once the stored progress has
    // been reset.
    review_.forget();
}

} // namespace su
