#include "backends/sdl/window.h"

#include "backends/sdl/image_codecs.h"
#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "backends/sdl/display_setup.h"
#include "backends/sdl/draw_rehearsal.h"
#include "backends/sdl/input_mapper.h"
#include "backends/sdl/raster_cache.h"
#include "backends/sdl/renderer.h"
#include "backends/sdl/sdl_library.h"
#include "backends/sdl/sdl_text.h"
#include "backends/sdl/vector_art.h"
#include "runtime/log.h"

namespace su {

namespace {

constexpr int kIconSize = 64;
constexpr TimeUs kLongestSleepMs = 1 << 30;

// Where a notice stands on the stage: a strip near the bottom edge, clear of the
// screens' own bottom buttons' captions.
constexpr double kNoticeX = 16;
constexpr double kNoticeY = 732;
constexpr double kNoticeWidth = kStageWidth - 2 * kNoticeX;
constexpr double kNoticeHeight = 52;

// Whether the window's loop is running, for the end of a process whose display went away.
std::atomic<bool> windowRunning{false};

int noDisplay(const char* why)
{
    std::fprintf(stderr,
                 "spanish-unit1: no display available (%s); run with --drive for the scripted "
                 "mode\n",
                 why);
    return kNoDisplayExitCode;
}

// From the raster cache when it holds the icon: a later start then rasterises nothing.
void setIcon(SDL_Window* window, const std::filesystem::path& contentDir,
             const std::filesystem::path& rasterCacheDir)
{
    const auto file = contentDir / "pictures" / "splash.svg";
    RasterCache cache(rasterCacheDir);
    if (SDL_Surface* icon = cache.picture(file, kIconSize, kIconSize, [&] {
            return rasteriseSvgFile(file, kIconSize, kIconSize);
        })) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

class Window {
public:
    Window(WindowHooks& hooks, SDL_Window* window, SDL_Renderer* renderer)
        : hooks_(hooks), window_(window), renderer_(renderer),
          stage_(renderer, hooks.fonts, hooks.contentDir, hooks.rasterCacheDir),
          rehearsal_(renderer), input_(hooks.keys, hooks.gestures, hooks.root),
          startCounter_(SDL_GetPerformanceCounter()), startUs_(hooks.scheduler.now())
    {
    }

    // The loop of the window: a step at a time, each taking the events at hand (waiting
    // for the next when `block`), bringing the clock up to date and drawing a frame when
    // something changed. False once the app has ended or the window is closed.
    void begin();
    bool step(bool block);
    void end();
    // How long the last step found the window idle: milliseconds until its next timer or
    // notice, 0 when it has more to prepare, -1 when only the learner can wake it.
    [[nodiscard]] int idleMs() const { return idleMs_; }
    [[nodiscard]] std::uint64_t framesDrawn() const { return framesDrawn_; }

private:
    // Makes ahead of time what the coming frames will draw, when nothing else waits.
    // True when it did some and more is left.
    bool prepareWhenIdle();
    // Follows the screen shown and the window's size to what is to be prepared next.
    void followScreenAndSize();
    // Prepares the next piece of work: the screen shown, what lies under its cover, what
    // it keeps showing, or the next screen ahead.
    void prepareNextPiece();
    void writeFrameTimes() const;
    [[nodiscard]] TimeUs clock() const;
    void fit();
    void present();
    bool handle(const SDL_Event& e);
    bool handleWindowEvent(const SDL_Event& e);
    bool handleKeyDown(const SDL_Event& e);
    void toggleFullScreen();
    void catchUp();
    void waitForWork(bool block);
    void updateNotices();
    void writeScreenshot();
    [[nodiscard]] bool onNotice(int windowX, int windowY) const;

    WindowHooks& hooks_;
    WindowNotices notices_;
    std::shared_ptr<DisplayObject> notice_;
    unsigned noticeSerial_ = 0;
    std::optional<TimeUs> noticeUntil_;
    StageViewport viewport_;
    std::string screenshotFile_;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    StageRenderer stage_;
    DrawRehearsal rehearsal_;
    InputMapper input_;
    Uint64 startCounter_;
    TimeUs startUs_;
    bool closed_ = false;
    bool dirty_ = true;
    int idleMs_ = 0;
    std::uint64_t framesDrawn_ = 0;
    bool presented_ = false;
    // Set when a frame had to make textures: the screen is new, so what it may show next
    // is made while the app waits.
    bool prepareDue_ = true;
    bool underDue_ = false; // the layer under an opaque cover, for when it fades
    std::uint64_t texturesBefore_ = 0;
    int nextAhead_ = 0; // the next reachable screen to prepare, -1 when all are
    // The drawable size last fitted to, and when a new one counts as settled: until then a
    // drag of the window's corner keeps no picture on disk and prepares nothing ahead.
    int fittedW_ = 0;
    int fittedH_ = 0;
    std::optional<TimeUs> settledAt_;
    bool keepShown_ = false; // the settled size's pictures of the screen on the stage
    int screen_ = 0;         // the screen that what is prepared ahead was reached from
    // When the screen changed, in the renderer's time: once what it can reach is made,
    // what has not been used since is let go.
    std::optional<std::uint64_t> screenMark_;
    // When the environment names a file, how long each frame took to draw and present,
    // written there at the end, for measuring the window.
    const char* frameTimesFile_ = SDL_getenv("SPANISH_UNIT1_FRAME_TIMES");
    struct FrameTime {
        double ms = 0;          // drawing and presenting
        std::uint64_t made = 0; // textures made for it
        TimeUs at = 0;          // on the app's clock, when it began
        int screen = 0;         // the screen it showed
    };
    std::vector<FrameTime> frameTimes_;
};

TimeUs Window::clock() const
{
    // The app's clock follows real time from where it stood when the window opened.
    const Uint64 ticks = SDL_GetPerformanceCounter() - startCounter_;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    return startUs_ + static_cast<TimeUs>(ticks / freq * 1000000 + ticks % freq * 1000000 / freq);
}

void Window::fit()
{
    int dw = 0;
    int dh = 0;
    int ww = 0;
    int wh = 0;
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    SDL_GetWindowSize(window_, &ww, &wh);
    if (dw <= 0 || dh <= 0) {
        return; // minimised: nothing to fit into
    }
    const double scale = std::min(dw / kStageWidth, dh / kStageHeight);
    StageViewport v;
    v.scale = scale;
    v.offsetX = std::round((dw - kStageWidth * scale) / 2);
    v.offsetY = std::round((dh - kStageHeight * scale) / 2);
    v.pixelsPerPoint = ww > 0 ? static_cast<double>(dw) / ww : 1;
    v.drawableWidth = dw;
    v.drawableHeight = dh;
    stage_.setTransform(v.scale, v.offsetX, v.offsetY);
    input_.setViewport(v);
    viewport_ = v;
    dirty_ = true;
    nextAhead_ = 0; // at another size, every picture is rasterised anew
    if (fittedW_ != 0 && (dw != fittedW_ || dh != fittedH_)) {
        stage_.holdCacheWrites(true);
        settledAt_ = clock() + static_cast<TimeUs>(hooks_.sizeSettlesMs) * 1000;
    }
    fittedW_ = dw;
    fittedH_ = dh;
}

void Window::present()
{
    const Uint64 began = SDL_GetPerformanceCounter();
    const TimeUs beganAt = frameTimesFile_ != nullptr ? clock() : 0;
    // A size that changed without telling (a full screen the desktop did not grant) is
    // noticed here, before a frame is drawn for the old one.
    if (int dw = 0, dh = 0; SDL_GetRendererOutputSize(renderer_, &dw, &dh) == 0 && dw > 0 &&
                            dh > 0 &&
                            (dw != viewport_.drawableWidth || dh != viewport_.drawableHeight)) {
        fit();
    }
    stage_.beginFrame();
    stage_.draw(hooks_.root(), true);
    if (const DisplayObject* focused = input_.focused()) {
        stage_.drawFocusRing(*focused);
    }
    if (notice_) {
        stage_.draw(*notice_);
    }
    stage_.finishFrame();
    if (!screenshotFile_.empty()) {
        writeScreenshot(); // before presenting: the back buffer is then still this frame
    }
    SDL_RenderPresent(renderer_);
    dirty_ = false;
    ++framesDrawn_;
    if (frameTimesFile_ != nullptr) {
        frameTimes_.push_back(
            FrameTime{static_cast<double>(SDL_GetPerformanceCounter() - began) * 1000.0 /
                          static_cast<double>(SDL_GetPerformanceFrequency()),
                      stage_.texturesCreated() - texturesBefore_, beganAt - startUs_,
                      hooks_.screen ? hooks_.screen() : 0});
    }
    if (stage_.texturesCreated() != texturesBefore_) {
        texturesBefore_ = stage_.texturesCreated();
        prepareDue_ = true;
    }
    if (!presented_) {
        presented_ = true;
        if (hooks_.afterFirstPresent) {
            hooks_.afterFirstPresent();
        }
        // The icon is drawn and the smallest size set after the first frame is up: the
        // learner sees the window's content a little sooner (setting the size asks the
        // display server and moves the window anew), and the desktop takes both a moment
        // later, long before anyone could shrink the window.
        setIcon(window_, hooks_.contentDir, hooks_.rasterCacheDir);
        SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
        // OpenGL in software makes more drawing code the second time it draws the same
        // frame, and the window draws its first frame again as soon as it is shown (an
        // exposure), long before its first idle moment: 20-30 ms on a first launch. The
        // frame is drawn once more here, unshown, so that the code is made while the
        // splash stands and the next frame finds it.
        if (rehearsal_.compiles() && !hooks_.app.exited()) {
            stage_.draw(hooks_.root(), true);
            finishDrawing(renderer_);
        }
    }
}

bool Window::handle(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        closed_ = true;
        return false;
    case SDL_WINDOWEVENT:
        return handleWindowEvent(e);
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        stage_.dropTextures();
        return true;
    case SDL_MOUSEBUTTONDOWN:
        if (notice_ && onNotice(e.button.x, e.button.y)) {
            notices_.dismiss();
            return true;
        }
        return input_.handle(e);
    case SDL_KEYDOWN:
        return handleKeyDown(e);
    default:
        return input_.handle(e);
    }
}

bool Window::handleWindowEvent(const SDL_Event& e)
{
    switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        closed_ = true;
        return false;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        fit();
        return true;
    case SDL_WINDOWEVENT_EXPOSED:
        return true;
    default:
        return input_.handle(e);
    }
}

bool Window::handleKeyDown(const SDL_Event& e)
{
    if (e.key.keysym.sym == SDLK_q && (e.key.keysym.mod & KMOD_CTRL) != 0) {
        // Quits as every desktop program does; progress is already on disk.
        closed_ = true;
        return false;
    }
    if (e.key.keysym.sym == SDLK_ESCAPE && notice_ &&
        (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI | KMOD_SHIFT)) == 0) {
        // The window's own notice is the box on top: Escape closes it first.
        if (e.key.repeat == 0) {
            notices_.dismiss();
        }
        return true;
    }
    if (e.key.keysym.sym == SDLK_F11) {
        if (e.key.repeat == 0) {
            toggleFullScreen();
        }
        return true;
    }
    return input_.handle(e);
}

void Window::toggleFullScreen()
{
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        // No full screen here (no window manager, or one without it): the window stays as
        // it was, and says nothing louder than the trace.
        debugLog(std::string("full screen refused: ") + SDL_GetError());
        SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    // Whatever size the window has now, the stage is drawn for it and taps land where it
    // is drawn, with or without a size event to follow.
    fit();
}

bool Window::prepareWhenIdle()
{
    constexpr TimeUs kSlackUs = 4000; // less than this before the next tick: no time to spare
    followScreenAndSize();
    if (!rehearsal_.pending() && !prepareDue_ && !underDue_ && !keepShown_ &&
        (nextAhead_ < 0 || settledAt_)) {
        if (!settledAt_ && hooks_.allPrepared) {
            hooks_.allPrepared();
        }
        return false;
    }
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
        return false; // the learner comes first
    }
    if (const auto due = hooks_.scheduler.nextDue(); due && *due - clock() < kSlackUs) {
        return false; // after the tick
    }
    prepareNextPiece();
    texturesBefore_ = stage_.texturesCreated();
    return rehearsal_.pending() || prepareDue_ || underDue_ || keepShown_ ||
           (nextAhead_ >= 0 && !settledAt_);
}

void Window::followScreenAndSize()
{
    if (hooks_.screen) {
        if (const int screen = hooks_.screen(); screen != screen_) {
            screen_ = screen;
            nextAhead_ = 0;
            prepareDue_ = true;
            screenMark_ = stage_.usedMark();
        }
    }
    if (settledAt_ && clock() >= *settledAt_) {
        settledAt_.reset();
        stage_.holdCacheWrites(false);
        keepShown_ = true;
        nextAhead_ = 0;
    }
}

// One piece of work per idle moment, so that a tap waits for one screen at most. The
// renderer's own preparing comes first: the splash's fade is the first to need it.
void Window::prepareNextPiece()
{
    // The screens nearest the current one whose textures are made ahead; they take little
    // memory, and the textures of those not reached are let go as unused ones are.
    constexpr int kMadeAhead = 5;
    if (rehearsal_.pending()) {
        rehearsal_.step();
    } else if (prepareDue_) {
        prepareDue_ = false;
        underDue_ = true;
        stage_.prepare(hooks_.root(), true);
        if (const auto shown = hooks_.shown ? hooks_.shown() : nullptr) {
            stage_.prepare(*shown, true);
        }
        if (rehearsal_.compiles()) {
            stage_.rehearse(hooks_.root()); // what shows once a cover over it goes
        }
    } else if (underDue_) {
        underDue_ = false;
        stage_.prepareUnderCover(hooks_.root());
    } else if (keepShown_) {
        keepShown_ = false;
        stage_.prepareAhead(hooks_.root());
    } else if (settledAt_) {
        // The size may change again: screens ahead wait until it has settled.
    } else if (const auto screen = hooks_.reachable ? hooks_.reachable(nextAhead_) : nullptr) {
        if (nextAhead_ < kMadeAhead) {
            // The next screen's hidden objects too: its entry shows some of them (the
            // reading pass's picture, the results' stars and trophy).
            stage_.prepare(*screen, nextAhead_ == 0);
            if (rehearsal_.compiles()) {
                stage_.rehearse(*screen);
            }
        } else {
            stage_.prepareAhead(*screen);
        }
        if (++nextAhead_ == kMadeAhead && screenMark_) {
            // The textures of screens that can no longer be reached from here go, so that
            // memory holds the current screen and those it leads to, not the whole course.
            stage_.letGoUnusedSince(*std::exchange(screenMark_, std::nullopt));
        }
    } else {
        nextAhead_ = -1;
    }
}

void Window::writeFrameTimes() const
{
    if (frameTimesFile_ == nullptr) {
        return;
    }
    std::ofstream out(frameTimesFile_);
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    out << "# " << w << 'x' << h << ' ' << (info.name != nullptr ? info.name : "?") << '\n';
    // A line a frame: milliseconds, textures made, then when (app milliseconds since the
    // window opened) and on which screen, to find a slow frame in the script.
    for (const auto& f : frameTimes_) {
        out << f.ms << ' ' << f.made << ' ' << f.at / 1000 << ' ' << f.screen << '\n';
    }
}

void Window::catchUp()
{
    // Whatever the app does next (a tap, a key, a tick) starts its timers from now, so the
    // clock and everything due on it come up to the present first: a tap after an idle
    // pause would otherwise start its timers from the moment the app last woke.
    const TimeUs now = clock();
    const auto due = hooks_.scheduler.nextDue();
    if (due && *due <= now) {
        dirty_ = true;
    }
    hooks_.scheduler.runUntil(now);
}

void Window::writeScreenshot()
{
    const std::filesystem::path file = std::exchange(screenshotFile_, {});
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    std::filesystem::path temp = file;
    temp += ".part";
    bool ok = shot != nullptr &&
              SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels,
                                   shot->pitch) == 0 &&
              savePng(shot, temp.c_str()) == 0;
    SDL_FreeSurface(shot);
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, file, ec);
        ok = !ec;
    }
    if (!ok) {
        std::filesystem::remove(temp, ec);
        std::fprintf(stderr, "spanish-unit1: cannot write the screenshot %s: %s\n", file.c_str(),
                     SDL_GetError());
    }
}

bool Window::onNotice(int windowX, int windowY) const
{
    if (viewport_.scale <= 0) {
        return false;
    }
    const double x = (windowX * viewport_.pixelsPerPoint - viewport_.offsetX) / viewport_.scale;
    const double y = (windowY * viewport_.pixelsPerPoint - viewport_.offsetY) / viewport_.scale;
    return x >= kNoticeX && x < kNoticeX + kNoticeWidth && y >= kNoticeY &&
           y < kNoticeY + kNoticeHeight;
}

void Window::updateNotices()
{
    if (hooks_.updateNotices) {
        hooks_.updateNotices(notices_);
    }
    for (const auto& file : stage_.takeMissingPictures()) {
        notices_.show("A picture of the course could not be drawn: " + file);
    }
    if (noticeUntil_ && clock() >= *noticeUntil_) {
        noticeUntil_.reset();
        notices_.dismiss();
    }
    if (notices_.serial() == noticeSerial_) {
        return;
    }
    noticeSerial_ = notices_.serial();
    dirty_ = true;
    noticeUntil_.reset();
    if (notices_.text().empty()) {
        notice_.reset();
        return;
    }
    if (notices_.forMs() > 0) {
        noticeUntil_ = clock() + static_cast<TimeUs>(notices_.forMs()) * 1000;
    }
    auto look = std::make_shared<Look>();
    look->fill = Color{0x3a, 0x2a, 0x08, 0xf0};
    look->stroke = Color{0xf9, 0xb2, 0x33, 0xff};
    look->strokeWidth = 2;
    look->radius = 10;
    look->paragraphs = {Paragraph{notices_.text(), false, 14, Color{}}};
    look->textPadding = 10;
    notice_ = std::make_shared<DisplayObject>(NodeType::Button, "windowNotice");
    notice_->x = kNoticeX;
    notice_->y = kNoticeY;
    notice_->width = kNoticeWidth;
    notice_->height = kNoticeHeight;
    notice_->look = std::move(look);
    std::fprintf(stderr, "spanish-unit1: %s\n", notices_.text().c_str());
}

void Window::waitForWork(bool block)
{
    int timeoutMs = -1; // nothing is due: only the user can wake the app
    std::optional<TimeUs> due = hooks_.scheduler.nextDue();
    if (noticeUntil_ && (!due || *noticeUntil_ < *due)) {
        due = noticeUntil_;
    }
    if (settledAt_ && (!due || *settledAt_ < *due)) {
        due = settledAt_;
    }
    if (prepareWhenIdle()) {
        timeoutMs = 0; // more to prepare: only look for events
    } else if (due) {
        const TimeUs wait = *due - clock();
        timeoutMs = wait <= 0
                        ? 0
                        : static_cast<int>(std::min<TimeUs>((wait + 999) / 1000, kLongestSleepMs));
    }
    idleMs_ = timeoutMs;
    SDL_Event e;
    const bool got = !block          ? SDL_PollEvent(&e) != 0
                     : timeoutMs < 0 ? SDL_WaitEvent(&e) != 0
                                     : SDL_WaitEventTimeout(&e, timeoutMs) != 0;
    if (got) {
        do {
            catchUp();
            if (hooks_.app.exited()) {
                return;
            }
            dirty_ = handle(e) || dirty_;
        } while (!closed_ && SDL_PollEvent(&e) != 0);
    }
    catchUp();
    dirty_ = input_.flush() || dirty_;
}

void Window::begin()
{
    hooks_.scheduler.setAlwaysDisplayFrames(false);
    fit();
    updateNotices();
    present();
}

bool Window::step(bool block)
{
    if (closed_ || hooks_.app.exited()) {
        return false;
    }
    waitForWork(block);
    if (closed_ || hooks_.app.exited()) {
        return false;
    }
    catchUp();
    updateNotices();
    if (hooks_.takeScreenshotRequest) {
        if (auto file = hooks_.takeScreenshotRequest(); !file.empty()) {
            screenshotFile_ = std::move(file);
            dirty_ = true;
        }
    }
    if (dirty_) {
        // A tap or a tick may have put another control under the resting mouse.
        input_.refreshHover();
        present();
    }
    return true;
}

void Window::end()
{
    if (!screenshotFile_.empty()) {
        present(); // a screenshot asked for just before the app ended
    }
    writeFrameTimes();
}

// Without a display SDL falls back to drivers that show nothing; a window there would
// run unseen. They count only when asked for by name (the tests do).
bool onRealDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return false;
    }
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) {
        return true;
    }
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked != nullptr && std::strstr(asked, driver) != nullptr;
}

// The window, its renderer and its loop, closed together.
class OpenWindow : public WindowSteps {
public:
    OpenWindow(WindowHooks& hooks, SDL_Window* window, SDL_Renderer* renderer)
        : window_(window), renderer_(renderer), loop_(hooks, window, renderer)
    {
        loop_.begin();
    }
    ~OpenWindow() override
    {
        loop_.end();
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;

    bool step() override { return loop_.step(false); }
    [[nodiscard]] int idleMs() const override { return loop_.idleMs(); }
    [[nodiscard]] std::uint64_t framesDrawn() const override { return loop_.framesDrawn(); }
    bool stepWaiting() { return loop_.step(true); }

private:
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    Window loop_;
};

} // namespace

bool pushDesktopKey(const std::string& name)
{
    const SDL_Keycode sym = SDL_GetKeyFromName(name.c_str());
    if (sym == SDLK_UNKNOWN) {
        return false;
    }
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        if (SDL_PushEvent(&e) < 0) {
            return false;
        }
    }
    return true;
}

void showAlreadyOpenNotice()
{
    // The invisible drivers the tests ask for have no one to read a dialog.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked != nullptr &&
        (std::strstr(asked, "dummy") != nullptr || std::strstr(asked, "offscreen") != nullptr)) {
        return;
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Spanish Unit 1",
                             "Spanish Unit 1 is already open.", nullptr);
}

int runWindow(WindowHooks& hooks)
{
    if (std::string why; !sdl::loadLibrary(&why)) {
        return noDisplay(why.c_str());
    }
    setDisplayHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return noDisplay(SDL_GetError());
    }
    if (!onRealDisplay()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return noDisplay("only an invisible video driver is available");
    }
    const SDL_Point size = startingWindowSize(kStageWidth, kStageHeight);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (hooks.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* window = SDL_CreateWindow("Spanish Unit 1", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
    if (window == nullptr) {
        const int code = noDisplay(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return code;
    }
    SDL_Renderer* renderer = createRendererForMachine(window);
    if (renderer == nullptr) {
        const int code = noDisplay(SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return code;
    }
    auto loop = std::make_unique<OpenWindow>(hooks, window, renderer);
    if (hooks.takeSteps) {
        hooks.takeSteps(std::move(loop));
        return 0;
    }
    // A display server that goes away takes the window with it: its client library ends
    // the process from inside the loop, with a status that would read as "command line not
    // understood". While the loop runs, such an end says what happened and has a status of
    // its own.
    static std::once_flag watching;
    std::call_once(watching, [] {
        std::atexit([] {
            if (windowRunning.load()) {
                static const char kSaid[] =
                    "spanish-unit1: the connection to the display was lost; progress is "
                    "saved as it was made\n";
                [[maybe_unused]] const auto n = ::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
                ::_exit(kLostDisplayExitCode);
            }
        });
    });
    windowRunning = true;
    while (loop->stepWaiting()) {
    }
    windowRunning = false;
    return 0;
}

} // namespace su
