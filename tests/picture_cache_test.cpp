// The raster cache on disk stays within its ceiling, whatever the window's size does: the
// real window on SDL's invisible video driver and the real clock, its corner dragged
// through many sizes and then set to many more.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app_process.h"
#include "backends/headless/headless_platform.h"
#include "backends/sdl/renderer.h"
#include "backends/sdl/sdl_text.h"
#include "backends/sdl/window.h"
#include "course_fixture.h"
#include "platform/seeded_random.h"
#include "screens/main_menu_screen.h"
#include "shell/course_timeline.h"
#include "storage/directory_storage.h"
#include "storage/file_shared_objects.h"
#include "storage/progress_files.h"

namespace su::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uintmax_t kCeiling = 64u << 20; // the most the cache may take on disk

struct CacheFiles {
    std::uintmax_t bytes = 0;
    std::size_t files = 0;
};

CacheFiles cacheFiles(const fs::path& dir)
{
    CacheFiles c;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) {
            c.bytes += it->file_size(ec);
            ++c.files;
        }
    }
    return c;
}

SDL_Window* openWindow()
{
    for (Uint32 id = 1; id < 16; ++id) {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) {
            return w;
        }
    }
    return nullptr;
}

bool samePixels(const fs::path& a, const fs::path& b)
{
    SDL_Surface* x = IMG_Load(a.c_str());
    SDL_Surface* y = IMG_Load(b.c_str());
    bool same = x != nullptr && y != nullptr && x->w == y->w && x->h == y->h &&
                x->format->format == y->format->format;
    for (int row = 0; same && row < x->h; ++row) {
        same = std::memcmp(static_cast<std::uint8_t*>(x->pixels) + row * x->pitch,
                           static_cast<std::uint8_t*>(y->pixels) + row * y->pitch,
                           static_cast<std::size_t>(x->w) * x->format->BytesPerPixel) == 0;
    }
    SDL_FreeSurface(x);
    SDL_FreeSurface(y);
    return same;
}

// One step of a run of the window: it acts once the step before has acted at least
// `after` ago and, when `prepared`, once the window has made everything it prepares ahead.
struct SizeStep {
    std::chrono::milliseconds after;
    bool prepared;
    std::function<void(SDL_Window*)> act;
};

// Opens the real window on the course, the splash already passed on the virtual clock and
// the raster cache in `data`, and plays the steps on the loop's own thread as its passes
// come round; the window closes after the last.
void runSizeSteps(const TempDir& data, int settlesMs, const std::vector<SizeStep>& steps,
                  std::string& shot)
{
    Scheduler scheduler;
    scheduler.setAlwaysDisplayFrames(false);
    RecordingAudio audio(scheduler);
    SeededRandom random(7);
    SdlAppControl app;
    KeyEvents keys(app);
    Gestures gestures;
    RecordingLinks links;
    SdlText text;
    DirectoryStorage storage(data.path(), scheduler);
    FileSharedObjectStore store(data.path());
    LocalCalendar calendar;
    Platform platform{scheduler, audio, random,  keys,  gestures, app,
                      links,     text,  storage, store, calendar};
    CourseTimeline course(platform, courseContent());
    course.start();
    // The splash stands and fades on the virtual clock: the window opens on the menu.
    scheduler.runUntil(scheduler.now() +
                       static_cast<TimeUs>(kSplashMs + kSplashFadeSeconds * 1000 + 100) * 1000);
    WindowHooks hooks{scheduler,
                      keys,
                      gestures,
                      app,
                      [&]() -> DisplayObject& { return course.root(); },
                      text,
                      courseContent().dir,
                      false,
                      {},
                      {},
                      {}};
    hooks.rasterCacheDir = data.path() / "cache" / "pictures";
    hooks.sizeSettlesMs = settlesMs;
    hooks.reachable = [&course](int n) -> std::shared_ptr<DisplayObject> {
        const int frame = course.screenAhead(n);
        return frame > 0 ? course.timeline().preview(frame) : nullptr;
    };
    hooks.screen = [&course] { return course.timeline().currentFrame(); };
    hooks.takeScreenshotRequest = [&] { return std::exchange(shot, {}); };
    bool prepared = false;
    hooks.allPrepared = [&] {
        // A size asked for but not yet seen by the window is work still to come.
        SDL_PumpEvents();
        prepared = SDL_HasEvent(SDL_WINDOWEVENT) == SDL_FALSE;
    };
    std::size_t at = 0;
    auto last = Clock::now();
    hooks.updateNotices = [&](WindowNotices&) {
        const auto now = Clock::now();
        if (at > steps.size() || now < last + (at < steps.size() ? steps[at].after : 0ms) ||
            (at < steps.size() && steps[at].prepared && !prepared)) {
            return;
        }
        if (at == steps.size()) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        } else {
            prepared = false;
            steps[at].act(openWindow());
        }
        last = now;
        ++at;
    };

    // The loop sleeps while nothing is due; a steady beat of events wakes it for the steps.
    const auto began = Clock::now();
    std::atomic<bool> over{false};
    std::thread beat([&] {
        const Uint32 wake = SDL_RegisterEvents(1);
        while (!over) {
            SDL_Event e{};
            e.type = wake;
            SDL_PushEvent(&e);
            std::this_thread::sleep_for(10ms);
            if (Clock::now() - began > 60s) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
        }
    });
    const int code = runWindow(hooks);
    over = true;
    beat.join();
    ASSERT_EQ(code, 0);
    ASSERT_GT(at, steps.size()) << "the window closed before the steps were done";
}

// A drag of the window's corner, with the size's real settle time: its passing sizes are
// drawn but not kept, and the size it ends on adds one set of pictures.
TEST(PictureCacheWindow, ADragKeepsOnlyThePicturesOfTheSizeItSettlesAt)
{
    TempDir data;
    const fs::path cache = data.path() / "cache" / "pictures";
    constexpr int kDragSteps = 40;
    int startW = 0;
    int startH = 0;
    CacheFiles beforeDrag;
    CacheFiles afterDrag;
    std::vector<SizeStep> steps;
    // The first size's pictures are kept.
    steps.push_back({0ms, true, [&](SDL_Window* window) {
                         SDL_GetWindowSize(window, &startW, &startH);
                         beforeDrag = cacheFiles(cache);
                     }});
    // A new size every 25 ms, none held for long.
    for (int i = 1; i <= kDragSteps; ++i) {
        steps.push_back({25ms, false, [&, i](SDL_Window* window) {
                             SDL_SetWindowSize(window, startW + 9 * i, startH + 15 * i);
                         }});
    }
    // The last size settles and its pictures are kept.
    steps.push_back({std::chrono::milliseconds(kSizeSettlesMs), true,
                     [&](SDL_Window*) { afterDrag = cacheFiles(cache); }});
    std::string shot;
    runSizeSteps(data, kSizeSettlesMs, steps, shot);

    ASSERT_GT(beforeDrag.files, 0u) << "nothing was kept at the first size";
    EXPECT_LE(afterDrag.files, 2 * beforeDrag.files + 2)
        << beforeDrag.files << " entries before the drag";
    EXPECT_LE(afterDrag.bytes, kCeiling);
}

// Sizes the learner keeps for a while, each larger than the last, and back: the cache
// stays within its ceiling and the pictures drawn at the first size are drawn the same
// again. The sizes settle sooner than a learner's would, so that twenty fit in a short
// run; each is held 100 ms past its settling, while its pictures are kept as a settled
// size's are (the drag above holds the real settle time).
TEST(PictureCacheWindow, ManySizesKeepTheCacheWithinItsCeilingAndDrawTheSamePictures)
{
    TempDir data;
    const fs::path cache = data.path() / "cache" / "pictures";
    constexpr int kSizes = 20;
    constexpr int kSettlesMs = 20;
    constexpr auto kSettles = std::chrono::milliseconds(kSettlesMs);
    int startW = 0;
    int startH = 0;
    std::uintmax_t largest = 0;
    std::string shot;
    const fs::path firstShot = data.path() / "first.png";
    const fs::path lastShot = data.path() / "last.png";
    std::vector<SizeStep> steps;
    steps.push_back({0ms, true, [&](SDL_Window* window) {
                         SDL_GetWindowSize(window, &startW, &startH);
                         shot = firstShot.string();
                     }});
    for (int i = 1; i <= kSizes; ++i) {
        steps.push_back({kSettles + 100ms, false, [&, i](SDL_Window* window) {
                             largest = std::max(largest, cacheFiles(cache).bytes);
                             SDL_SetWindowSize(window, 480 + 40 * i, 800 + 66 * i);
                         }});
    }
    steps.push_back({kSettles, true, [&](SDL_Window* window) {
                         largest = std::max(largest, cacheFiles(cache).bytes);
                         SDL_SetWindowSize(window, startW, startH);
                     }});
    steps.push_back({kSettles, true, [&](SDL_Window*) { shot = lastShot.string(); }});
    steps.push_back(
        {0ms, false, [&](SDL_Window*) { largest = std::max(largest, cacheFiles(cache).bytes); }});
    runSizeSteps(data, kSettlesMs, steps, shot);

    EXPECT_LE(largest, kCeiling);
    EXPECT_TRUE(samePixels(firstShot, lastShot)) << "the pictures drawn changed";
}

TEST(PictureCacheWindow, ARunGivenADataFolderKeepsItsPicturesInsideIt)
{
    TempDir dir;
    // The wait's timer runs out on the loop's first pass, after the first frame is drawn.
    putFile(dir.path() / "quit.script", "wait 0\nquit\n");
    ProcessOptions options;
    options.args = {"--data-dir", (dir.path() / "data").string()};
    options.setEnv = {{"SDL_VIDEODRIVER", "dummy"},
                      {"SDL_AUDIODRIVER", "dummy"},
                      {"XDG_CACHE_HOME", (dir.path() / "user-cache").string()},
                      {"SPANISH_UNIT1_SCRIPT", (dir.path() / "quit.script").string()}};
    const auto run = runApp(options);
    ASSERT_EQ(run.exitCode(), 0) << run.err;
    EXPECT_FALSE(fs::exists(dir.path() / "user-cache"));
    EXPECT_GT(cacheFiles(dir.path() / "data" / "cache" / "pictures").files, 0u);
}

} // namespace
} // namespace su::test
