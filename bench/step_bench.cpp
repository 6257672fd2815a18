// What moving on costs: a step of the glossary's slide and the entry of a picture question,
// each with the frame it shows; and the app's own work per display frame, without drawing.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench_stage.h"

namespace su::bench {

namespace {

constexpr int kSlideSteps = 10;
constexpr int kGalleryPages = 9;
constexpr int kFirstQuestionOfLesson1 = 30;
constexpr int kToNextQuestion = 5;
constexpr double kSlideStepPx = 48;

bool ready(BenchStage& stage, benchmark::State& state)
{
    if (!stage.ok()) {
        state.SkipWithError(stage.error().c_str());
        return false;
    }
    return true;
}

// Starts the next slide, paging back and forth across the strip.
void swipeOn(BenchStage& stage, int& direction)
{
    const int page = stage.course().screens().glossary.pages().current;
    if (page >= kGalleryPages) {
        direction = 1;
    } else if (page <= 1) {
        direction = -1;
    }
    stage.session().gestures.deliverSwipe(direction, 0);
}

// Starts the first slide and checks that its first step moves the strip, so that the
// slide benchmarks time real slides.
bool firstSlideMoves(BenchStage& stage, benchmark::State& state, int& direction, int& stepsLeft)
{
    const DisplayObject* strip = stage.session().root().find("gallery_items");
    if (strip == nullptr) {
        state.SkipWithError("no gallery_items on the glossary");
        return false;
    }
    const double before = strip->x;
    swipeOn(stage, direction);
    stage.step();
    stepsLeft = kSlideSteps - 1;
    if (strip->x != before - kSlideStepPx) {
        state.SkipWithError("a swipe did not start a slide");
        return false;
    }
    return true;
}

void BM_GlossarySlideStep(benchmark::State& state)
{
    BenchStage stage;
    stage.toGlossary();
    int direction = -1;
    int stepsLeft = 0;
    if (!ready(stage, state) || !firstSlideMoves(stage, state, direction, stepsLeft)) {
        return;
    }
    stage.draw();
    for (auto _ : state) {
        if (stepsLeft == 0) {
            state.PauseTiming();
            swipeOn(stage, direction);
            stepsLeft = kSlideSteps;
            state.ResumeTiming();
        }
        stage.step();
        stage.draw();
        --stepsLeft;
    }
}

// The move from question 1 to question 2 that a right answer's wait ends in: the jump, the
// entry script that wires the new answer buttons, and the frame that shows their pictures.
// Argument 1 empties the texture cache first, so that every picture and text is new.
void BM_PictureQuestionEntry(benchmark::State& state)
{
    const bool allNew = state.range(0) != 0;
    BenchStage stage;
    stage.toFirstQuestion();
    if (!ready(stage, state)) {
        return;
    }
    const auto before = stage.texturesCreated();
    for (auto _ : state) {
        state.PauseTiming();
        stage.course().timeline().gotoAndStop(kFirstQuestionOfLesson1);
        stage.session().scheduler.runPosted();
        stage.forgetRecords();
        if (allNew) {
            stage.dropTextures();
        } else {
            stage.draw();
        }
        state.ResumeTiming();
        stage.course().timeline().jumpBy(kToNextQuestion);
        stage.session().scheduler.runPosted();
        stage.draw();
    }
    if (stage.frame() != kFirstQuestionOfLesson1 + kToNextQuestion) {
        state.SkipWithError("the jump did not reach question 2");
    }
    state.counters["textures_made"] = benchmark::Counter(
        static_cast<double>(stage.texturesCreated() - before), benchmark::Counter::kAvgIterations);
}

// A change of screen and back without drawing: the tap on the main menu's Start that
// enters lesson 1 (the jump, its entry script, the new instances) and the Back key that
// returns, both frames visited before. Argument: how many times over the course's layouts
// are authored; every copy is among the timeline's placements (the counter), and the
// timeline's index of the placements each frame holds keeps the change flat.
void BM_ScreenChange(benchmark::State& state)
{
    state.SetLabel("Start and Back, frames visited before");
    BenchStage stage(static_cast<int>(state.range(0)));
    stage.toMainMenuAfterSplash();
    if (!ready(stage, state)) {
        return;
    }
    const int menu = stage.frame();
    for (auto _ : state) {
        stage.tap("startButton");
        stage.session().keys.deliverKeyDown(kBackKeyCode);
        stage.session().keys.deliverKeyUp(kBackKeyCode);
        stage.session().scheduler.runPosted();
    }
    if (!stage.ok() || stage.frame() != menu) {
        state.SkipWithError(stage.ok() ? "Back did not return to the main menu"
                                       : stage.error().c_str());
    }
    state.counters["instances"] = static_cast<double>(stage.course().timeline().instances().size());
}

// The same change on a fresh launch, lesson 1's first screen never visited: the index of
// what that frame holds is made then, by a pass over every placement, so the time grows
// with the copies. It shows that the copies are there to be gone through, and what the
// index saves each later visit (BM_ScreenChange).
void BM_ScreenChangeFirstVisit(benchmark::State& state)
{
    state.SetLabel("Start and Back, lesson 1 never visited");
    const int copies = static_cast<int>(state.range(0));
    std::size_t placements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto stage = std::make_unique<BenchStage>(copies);
        stage->toMainMenuAfterSplash();
        if (!ready(*stage, state)) {
            return;
        }
        const int menu = stage->frame();
        state.ResumeTiming();
        stage->tap("startButton");
        stage->session().keys.deliverKeyDown(kBackKeyCode);
        stage->session().keys.deliverKeyUp(kBackKeyCode);
        stage->session().scheduler.runPosted();
        state.PauseTiming();
        if (!stage->ok() || stage->frame() != menu) {
            state.SkipWithError(stage->ok() ? "Back did not return to the main menu"
                                            : stage->error().c_str());
            return;
        }
        placements = stage->course().timeline().instances().size();
        stage.reset();
        state.ResumeTiming();
    }
    state.counters["instances"] = static_cast<double>(placements);
}

// Reading and checking the content folder, as start-up does before the first frame.
void BM_LoadCourseContent(benchmark::State& state)
{
    for (auto _ : state) {
        std::string error;
        auto content = loadCourseContent(SU_SOURCE_CONTENT_DIR, error);
        if (!content) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(content->instances.data());
    }
}

// ------------------------------------------------------- app work per display frame
// The headless clock runs every display frame, as the window does while anything moves.

void BM_FrameWorkMainMenu(benchmark::State& state)
{
    BenchStage stage;
    stage.toMainMenuAfterSplash();
    if (!ready(stage, state)) {
        return;
    }
    for (auto _ : state) {
        stage.step();
    }
}

void BM_FrameWorkSplashFade(benchmark::State& state)
{
    constexpr std::int64_t kSplashCoversMs = 2000;
    BenchStage stage;
    if (!ready(stage, state)) {
        return;
    }
    stage.wait(kSplashCoversMs);
    stage.step();
    const DisplayObject* fading = stage.session().root().find("splashScreen1");
    if (fading == nullptr || !(fading->alpha < 1)) {
        state.SkipWithError("the splash does not fade");
        return;
    }
    for (auto _ : state) {
        const DisplayObject* splash = stage.session().root().find("splashScreen1");
        if (splash == nullptr || !splash->visible) {
            // The fade is over: a new launch shows the splash again.
            state.PauseTiming();
            stage.session().restart();
            stage.wait(kSplashCoversMs);
            state.ResumeTiming();
        }
        stage.step();
    }
}

void BM_FrameWorkGlossarySlide(benchmark::State& state)
{
    BenchStage stage;
    stage.toGlossary();
    int direction = -1;
    int stepsLeft = 0;
    if (!ready(stage, state) || !firstSlideMoves(stage, state, direction, stepsLeft)) {
        return;
    }
    for (auto _ : state) {
        if (stepsLeft == 0) {
            state.PauseTiming();
            swipeOn(stage, direction);
            stepsLeft = kSlideSteps;
            state.ResumeTiming();
        }
        stage.step();
        --stepsLeft;
    }
}

void BM_FrameWorkQuestion(benchmark::State& state)
{
    BenchStage stage;
    stage.toFirstQuestion();
    if (!ready(stage, state)) {
        return;
    }
    for (auto _ : state) {
        stage.step();
    }
}

} // namespace

BENCHMARK(BM_GlossarySlideStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureQuestionEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCourseContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenChange)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenChangeFirstVisit)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(10)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWorkMainMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWorkSplashFade)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWorkGlossarySlide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWorkQuestion)->Unit(benchmark::kMicrosecond);

} // namespace su::bench

BENCHMARK_MAIN();
