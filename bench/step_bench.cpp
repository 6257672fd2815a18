// What moving on costs: a step of the glossary's slide and the entry of a picture question,
// each with the frame it shows; and the app's own work per display frame, without drawing.

#include <benchmark/benchmark.h>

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
BENCHMARK(BM_FrameWorkMainMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWorkSplashFade)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWorkGlossarySlide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWorkQuestion)->Unit(benchmark::kMicrosecond);

} // namespace su::bench

BENCHMARK_MAIN();
