// What drawing a screen costs: the stage renderer into a 480 x 800 software surface, as
// the window draws each frame, with its texture cache kept from frame to frame.

#include <benchmark/benchmark.h>

#include "backends/sdl/offscreen.h"
#include "backends/sdl/sdl_text.h"
#include "bench_stage.h"

namespace su::bench {

namespace {

bool ready(BenchStage& stage, benchmark::State& state)
{
    if (!stage.ok()) {
        state.SkipWithError(stage.error().c_str());
        return false;
    }
    return true;
}

// Redraws an unchanged screen. The first frame, outside the timing, makes the screen's
// textures; the counter shows how many later frames make (none, when the cache works).
void steadyFrames(benchmark::State& state, BenchStage& stage)
{
    if (!ready(stage, state)) {
        return;
    }
    stage.draw();
    const auto before = stage.texturesCreated();
    for (auto _ : state) {
        stage.draw();
    }
    state.counters["textures_made"] = benchmark::Counter(
        static_cast<double>(stage.texturesCreated() - before), benchmark::Counter::kAvgIterations);
}

void BM_MainMenuFrame(benchmark::State& state)
{
    BenchStage stage;
    stage.toMainMenuAfterSplash();
    steadyFrames(state, stage);
}

void BM_ReadingScreenFrame(benchmark::State& state)
{
    BenchStage stage;
    stage.toFirstReadingScreen();
    steadyFrames(state, stage);
}

void BM_ResultsScreenFrame(benchmark::State& state)
{
    BenchStage stage;
    stage.toResults();
    steadyFrames(state, stage);
}

// A frame of the splash's fade: the splash, half see-through, over the main menu.
void BM_SplashFadeFrame(benchmark::State& state)
{
    constexpr std::int64_t kSplashCoversMs = 2000;
    constexpr std::int64_t kHalfFadeMs = 500;
    BenchStage stage;
    stage.wait(kSplashCoversMs + kHalfFadeMs);
    const DisplayObject* splash = stage.session().root().find("splashScreen1");
    if (splash == nullptr || !(splash->alpha < 1) || !splash->visible) {
        state.SkipWithError("the splash is not fading");
        return;
    }
    steadyFrames(state, stage);
}

// The main menu drawn the way the first frame after start-up is: by a renderer that has
// made nothing yet, through the offscreen entry point the screenshots use.
void BM_MainMenuFirstFrame(benchmark::State& state)
{
    BenchStage stage;
    if (!ready(stage, state)) {
        return;
    }
    SdlText fonts;
    fonts.registerFont("Verdana", false, courseContent().fontRegular);
    fonts.registerFont("Verdana", true, courseContent().fontBold);
    StagePixels pixels;
    std::string error;
    for (auto _ : state) {
        if (!renderStageToSurface(stage.session().root(), fonts, courseContent().dir, pixels, 1.0,
                                  &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(pixels.argb.data());
    }
}

} // namespace

BENCHMARK(BM_SplashFadeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainMenuFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingScreenFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultsScreenFrame)->Unit(benchmark::kMillisecond);

} // namespace su::bench
