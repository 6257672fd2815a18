/*
 * Builds a course session on a simulated clock and a software renderer over one in-memory surface,
 * then walks the course by tapping named controls. The longer walks are built from the shorter
 * ones, and each checks the frame number it ends on. The first failure is kept in the stage, and
 * later taps and frame checks then do nothing, so a caller asks ok() once after a walk. Course
 * content is held in function-local statics that the stages share, while the data folder, renderer
 * and session belong to one stage.
 */
#include "bench_stage.h"

#include <SDL2/SDL.h>

#include <fstream>
#include <map>
#include <random>

#include "backends/sdl/renderer.h"
#include "backends/sdl/sdl_text.h"

namespace su::bench {

namespace {

constexpr int kOverlays = 4;
constexpr int kListenScreens = 4;
constexpr int kQuestionsInBothPasses = 8;
constexpr int kReadingScreens = 4;
// The splash is gone at 2000 + 1000 = 3000 ms; the other 100 ms are a margin past the end of the
// fade.
constexpr std::int64_t kPastSplashMs = 3100; // covering 2000 ms, fading 1000 ms
constexpr int kMainMenuFrame = 2;
constexpr int kGlossaryFrame = 404;
// Lesson 1's screens.
constexpr int kFirstQuestionFrame = 30;
constexpr int kFirstReadingFrame = 55;
constexpr int kResultsFrame = 75;

std::filesystem::path freshDir()
{
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("su-bench-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

const CourseContent& courseContent()
{
    static const CourseContent content = [] {
        std::string error;
        auto c = loadCourseContent(SU_SOURCE_CONTENT_DIR, error);
        return c ? *c : CourseContent{};
    }();
    return content;
}

namespace {

// Children hold frame ranges of their own, so the whole subtree moves by the same amount.
void shiftFrames(Placement& placement, int by)
{
    placement.firstFrame += by;
    placement.lastFrame += by;
    for (auto& child : placement.children) {
        shiftFrames(child, by);
    }
}

} // namespace

const CourseContent& courseContent(int copies)
{
    if (copies <= 1) {
        return courseContent();
    }
    // References into a std::map stay valid as entries are added, so content returned for one
    // count survives a later call with another.
    static std::map<int, CourseContent> made;
    auto [it, fresh] = made.try_emplace(copies, courseContent());
    if (fresh) {
        // Gathered in a separate list, because the copies are appended to the entry's own
        // instances, which must not grow while they are being read.
        auto authored = courseContent().instances;
        for (int n = 2; n <= courseContent().catalogue.lessonCount(); ++n) {
            for (auto& placement : courseContent().lessonInstances(n)) {
                authored.push_back(std::move(placement));
            }
        }
        for (int k = 1; k < copies; ++k) {
            for (auto placement : authored) {
                // With copies = 3 and a course of T frames, a placement on frame 10 is added again
                // on T + 10 and 2T + 10.
                shiftFrames(placement, k * courseContent().frames.total());
                it->second.instances.push_back(std::move(placement));
            }
        }
    }
    return it->second;
}

BenchStage::BenchStage(int layoutCopies) : dir_(freshDir())
{
    // Written before the session is created on this folder, so the settings are in place when it
    // launches.
    for (int k = 1; k <= kOverlays; ++k) {
        std::ofstream(dir_ / ("dataqvt-001-setting-HideInfo" + std::to_string(k) + ".txt")) << "1";
    }
    fonts_ = std::make_unique<SdlText>();
    fonts_->registerFont("Verdana", false, courseContent().fontRegular);
    fonts_->registerFont("Verdana", true, courseContent().fontBold);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kStageWidth),
                                              static_cast<int>(kStageHeight), 32,
                                              SDL_PIXELFORMAT_ARGB8888);
    renderer_ = surface_ != nullptr ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (renderer_ == nullptr || !fonts_->ready()) {
        fail(std::string("no software renderer: ") + SDL_GetError());
        return;
    }
    stage_ = std::make_unique<StageRenderer>(renderer_, *fonts_, courseContent().dir);
    session_ = std::make_unique<HeadlessSession>(courseContent(layoutCopies), dir_, 1);
    session_->launch();
}

// The stage renderer goes before the SDL renderer it draws with, and that goes before the surface
// it draws into. The null checks cover a constructor that returned early.
BenchStage::~BenchStage()
{
    session_.reset();
    stage_.reset();
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (surface_ != nullptr) {
        SDL_FreeSurface(surface_);
    }
    fonts_.reset();
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

void BenchStage::fail(const std::string& why)
{
    if (ok_) {
        ok_ = false;
        error_ = why;
    }
}

void BenchStage::tap(const std::string& path)
{
    if (!ok_) {
        return;
    }
    DisplayObject* node = session_->root().find(path);
    if (node == nullptr || !visibleOnStage(*node)) {
        fail(path + " is not showing on frame " + std::to_string(frame()));
        return;
    }
    // Qualified because the member function of the same name hides the free one.
    su::tap(*node);
    session_->scheduler.runPosted();
}

void BenchStage::expectFrame(int expected)
{
    if (ok_ && frame() != expected) {
        fail("reached frame " + std::to_string(frame()) + " instead of " +
             std::to_string(expected));
    }
}

// Runs the clock from one due time to the next until the display frame count changes, so timers
// due before that frame run on the way. Returns early if nothing is scheduled.
void BenchStage::step()
{
    Scheduler& clock = session_->scheduler;
    const auto frames = clock.displayFrameCount();
    while (clock.displayFrameCount() == frames) {
        const auto due = clock.nextDue();
        if (!due) {
            return;
        }
        clock.runUntil(*due);
    }
}

void BenchStage::forgetRecords()
{
    session_->audio.takePlays();
    session_->links.takeLinks();
}

void BenchStage::toMainMenuAfterSplash()
{
    wait(kPastSplashMs);
    expectFrame(kMainMenuFrame);
    const DisplayObject* splash = session_->root().find("splashScreen1");
    if (splash != nullptr && splash->visible) {
        fail("the splash still shows");
    }
}

void BenchStage::toGlossary()
{
    toMainMenuAfterSplash();
    tap("glossaryButton");
    expectFrame(kGlossaryFrame);
}

void BenchStage::toFirstQuestion()
{
    toMainMenuAfterSplash();
    tap("startButton");
    // Three taps, k = 1 to 3, pass from the first of the four listening screens to the last, which
    // is left by a different button.
    for (int k = 1; k < kListenScreens; ++k) {
        tap("nextButton");
    }
    tap("nextToButton");
    expectFrame(kFirstQuestionFrame);
}

void BenchStage::toFirstReadingScreen()
{
    toFirstQuestion();
    for (int k = 0; k < kQuestionsInBothPasses; ++k) {
        tap("skipButton");
    }
    expectFrame(kFirstReadingFrame);
}

void BenchStage::toResults()
{
    toFirstReadingScreen();
    for (int k = 0; k < kReadingScreens; ++k) {
        tap("skipButton");
    }
    expectFrame(kResultsFrame);
}

void BenchStage::draw()
{
    SDL_SetRenderDrawColor(renderer_, kStageBackground.r, kStageBackground.g, kStageBackground.b,
                           255);
    SDL_RenderClear(renderer_);
    stage_->draw(session_->root());
    // SDL may queue draw commands; flushing carries them out here, so that a timed draw includes
    // its pixel work.
    SDL_RenderFlush(renderer_);
}

void BenchStage::dropTextures()
{
    stage_->dropTextures();
}

std::uint64_t BenchStage::texturesCreated() const
{
    return stage_->texturesCreated();
}

} // namespace su::bench
