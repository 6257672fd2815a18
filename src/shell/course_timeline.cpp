#include "shell/course_timeline.h"

#include "lesson/catalogue.h"
#include "runtime/log.h"

namespace su {

CourseTimeline::CourseTimeline(Platform& platform, const CourseContent& content)
    : platform_(platform), content_(content), timeline_(platform.scheduler, kTotalFrames),
      progress_(platform.storage)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        timeline_.addLabel(lessonLabel(n), baseFrame(n));
    }
    timeline_.addLabel("reset", kResetFrame);
    timeline_.addLabel("about", kCreditsFrame);
    timeline_.addLabel("promoMsg", kPromoFrame);
    timeline_.addLabel("glossary", kGalleryFrame);

    for (const auto& placement : content_.instances) {
        timeline_.addInstance(placement);
    }
    // The other lessons' screens are read from their template when first needed.
    if (content_.lessonInstances) {
        for (int n = 2; n <= kLessonCount; ++n) {
            timeline_.addInstancesLater(baseFrame(n), baseFrame(n) + content_.lessonFrameCount - 1,
                                        [this, n] { return content_.lessonInstances(n); });
        }
    }
    timeline_.setInstanceCreatedHook([this](DisplayObject& o) {
        static const std::array<std::string, 4> overlayClasses = {
            "infoMessage1_29", "infoMessage2_58", "infoMessage3_59", "infoMessage4_94"};
        for (int i = 0; i < 4; ++i) {
            if (o.className == overlayClasses[static_cast<std::size_t>(i)]) {
                overlayCreated(o, i + 1);
            }
        }
    });
    timeline_.onFrameChanged = [this](int, int) { ++screenVisit_; };
    registerFrameScripts();
}

CourseTimeline::~CourseTimeline()
{
    // Handlers on the app-wide events capture this object; they go with it.
    platform_.keys.keyDown.clear();
    platform_.keys.keyUp.clear();
    platform_.gestures.swipe.clear();
}

void CourseTimeline::registerFrameScripts()
{
    timeline_.addFrameScript(1, [this] { frame1Script(); });
    timeline_.addFrameScript(kMainMenuFrame, [this] { mainMenuEntry(); });
    for (int n = 1; n <= kLessonCount; ++n) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            timeline_.addFrameScript(listenFrame(n, k), [this, n, k] { listenScreenEntry(n, k); });
            timeline_.addFrameScript(questionFrame(n, k), [this, n, k] { questionEntry(n, k); });
            timeline_.addFrameScript(readingFrame(n, k), [this, n, k] { readingEntry(n, k); });
        }
        timeline_.addFrameScript(resultsFrame(n), [this, n] { resultsEntry(n); });
    }
    timeline_.addFrameScript(kResetFrame, [this] { resetEntry(); });
    timeline_.addFrameScript(kCreditsFrame, [this] { creditsEntry(); });
    timeline_.addFrameScript(kPromoFrame, [this] { promoEntry(); });
    timeline_.addFrameScript(kGalleryFrame, [this] { galleryEntry(); });
    timeline_.addFrameScript(kOnePageGlossaryFrame, [this] { onePageGlossaryEntry(); });
}

void CourseTimeline::registerFonts()
{
    platform_.text.registerFont("Verdana", false, content_.fontRegular);
    platform_.text.registerFont("Verdana", true, content_.fontBold);
}

void CourseTimeline::start()
{
    if (platform_.text.ready()) {
        registerFonts();
    } else {
        fontsPending_ = true;
    }
    timeline_.start();
    if (fontsPending_) {
        // The text runtime gets its fonts once the first frame stands.
        fontsPending_ = false;
        registerFonts();
    }
}

// ------------------------------------------------------------------ wiring helpers

DisplayObject* CourseTimeline::at(std::string_view path) const
{
    return const_cast<DisplayTimeline&>(timeline_).root().find(path);
}

void CourseTimeline::onClick(std::string_view path, const std::string& name,
                             std::function<void()> fn)
{
    if (auto* o = at(path)) {
        o->click.add(name, [fn = std::move(fn)](MouseEvent&) { fn(); });
    } else {
        debugLog("no " + std::string(path) + " on frame " +
                 std::to_string(timeline_.currentFrame()) + " for " + name);
    }
}

void CourseTimeline::offClick(std::string_view path, const std::string& name)
{
    if (auto* o = at(path)) {
        o->click.remove(name);
    }
}

void CourseTimeline::onRoll(std::string_view path, const std::string& overName,
                            const std::string& outName)
{
    if (auto* o = at(path)) {
        o->rollOver.add(overName, [](MouseEvent&) {});
        o->rollOut.add(outName, [](MouseEvent&) {});
    }
}

void CourseTimeline::setVisible(std::string_view path, bool visible)
{
    if (auto* o = at(path)) {
        o->visible = visible;
    }
}

void CourseTimeline::setText(std::string_view path, const std::string& text)
{
    if (auto* o = at(path)) {
        o->text = text;
    }
}

// ------------------------------------------------------------ score and setting files

void CourseTimeline::saveScoreFile(const std::string& lesson, std::int32_t correct,
                                   std::int32_t wrong, std::int32_t skipped)
{
    progress_.saveScoreFile(lesson, correct, wrong, skipped);
    debugLog("wrote " + platform_.storage.pathOf(ProgressFiles::scoreFileName(lesson)));
}

std::string CourseTimeline::readScoreFile(const std::string& lesson)
{
    auto text = progress_.readScoreFile(lesson);
    debugLog("read " + platform_.storage.pathOf(ProgressFiles::scoreFileName(lesson)) + ": " +
             text);
    return text;
}

void CourseTimeline::saveSetting(const std::string& settingName, const std::string& settingValue)
{
    progress_.saveSetting(settingName, settingValue);
    debugLog("wrote " + platform_.storage.pathOf(ProgressFiles::settingFileName(settingName)) +
             ": " + settingValue);
}

std::string CourseTimeline::readSetting(const std::string& settingName)
{
    auto value = progress_.readSetting(settingName);
    debugLog("read " + platform_.storage.pathOf(ProgressFiles::settingFileName(settingName)) +
             ": " + value);
    return value;
}

void CourseTimeline::resetApp()
{
    progress_.resetApp();
}

} // namespace su
