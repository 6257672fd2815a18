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
#include <thread>

#include "app_process.h"
#include "backends/headless/headless_platform.h"
#include "backends/sdl/renderer.h"
#include "backends/sdl/sdl_text.h"
#include "backends/sdl/window.h"
#include "course_fixture.h"
#include "platform/seeded_random.h"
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

TEST(PictureCacheWindow, ADragAndManySizesKeepTheCacheWithinItsCeilingAndDrawTheSamePictures)
{
    TempDir data;
    const fs::path cache = data.path() / "cache" / "pictures";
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
    scheduler.runUntil(scheduler.now());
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
    hooks.rasterCacheDir = cache;
    hooks.reachable = [&course](int n) -> std::shared_ptr<DisplayObject> {
        const int frame = course.screenAhead(n);
        return frame > 0 ? course.timeline().preview(frame) : nullptr;
    };
    hooks.screen = [&course] { return course.timeline().currentFrame(); };

    // The steps, played on the loop's own thread as the window's passes come round.
    constexpr int kDragSteps = 40;
    constexpr int kSizes = 20;
    const auto began = Clock::now();
    auto next = began + 4000ms; // the splash has faded and the first size's pictures are kept
    int step = 0;
    int startW = 0;
    int startH = 0;
    CacheFiles beforeDrag;
    CacheFiles afterDrag;
    std::uintmax_t largest = 0;
    std::string shot;
    const fs::path firstShot = data.path() / "first.png";
    const fs::path lastShot = data.path() / "last.png";
    hooks.takeScreenshotRequest = [&] { return std::exchange(shot, {}); };
    hooks.updateNotices = [&](WindowNotices&) {
        const auto now = Clock::now();
        if (now < next) {
            return;
        }
        SDL_Window* window = openWindow();
        if (step == 0) {
            SDL_GetWindowSize(window, &startW, &startH);
            shot = firstShot.string();
            next = now + 300ms;
        } else if (step == 1) {
            beforeDrag = cacheFiles(cache);
            next = now;
        } else if (step <= 1 + kDragSteps) {
            // A drag of the corner: a new size every 25 ms, none held for long.
            const int i = step - 1;
            SDL_SetWindowSize(window, startW + 9 * i, startH + 15 * i);
            next = now + 25ms;
        } else if (step == 2 + kDragSteps) {
            next = now + 1500ms; // the last size settles and its pictures are kept
        } else if (step == 3 + kDragSteps) {
            afterDrag = cacheFiles(cache);
            next = now;
        } else if (step <= 3 + kDragSteps + kSizes) {
            // Sizes the learner keeps for a while, each larger than the last.
            const int i = step - 3 - kDragSteps;
            SDL_SetWindowSize(window, 480 + 40 * i, 800 + 66 * i);
            largest = std::max(largest, cacheFiles(cache).bytes);
            next = now + 600ms;
        } else if (step == 4 + kDragSteps + kSizes) {
            largest = std::max(largest, cacheFiles(cache).bytes);
            SDL_SetWindowSize(window, startW, startH);
            next = now + 1500ms;
        } else if (step == 5 + kDragSteps + kSizes) {
            shot = lastShot.string();
            next = now + 300ms;
        } else {
            largest = std::max(largest, cacheFiles(cache).bytes);
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            next = now + 1h;
        }
        ++step;
    };

    // The loop sleeps while nothing is due; a steady beat of events wakes it for the steps.
    std::atomic<bool> over{false};
    std::thread beat([&] {
        const Uint32 wake = SDL_RegisterEvents(1);
        while (!over) {
            SDL_Event e{};
            e.type = wake;
            SDL_PushEvent(&e);
            std::this_thread::sleep_for(30ms);
            if (Clock::now() - began > 90s) {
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
    ASSERT_GT(step, 6 + kDragSteps + kSizes) << "the window closed before the steps were done";
    ASSERT_GT(beforeDrag.files, 0u) << "nothing was kept at the first size";
    // The drag's passing sizes were drawn but not kept: the settled size adds one set.
    EXPECT_LE(afterDrag.files, 2 * beforeDrag.files + 2)
        << beforeDrag.files << " entries before the drag";
    EXPECT_LE(afterDrag.bytes, kCeiling);
    EXPECT_LE(largest, kCeiling);
    EXPECT_TRUE(samePixels(firstShot, lastShot)) << "the pictures drawn changed";
}

TEST(PictureCacheWindow, ARunGivenADataFolderKeepsItsPicturesInsideIt)
{
    TempDir dir;
    putFile(dir.path() / "quit.script", "wait 1500\nquit\n");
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
