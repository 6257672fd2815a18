#include "window_session.h"

#if !defined(__ANDROID__)
#include "market_link.h"
#endif
#include "process_clock.h"
#include "script_player.h"

#include "backends/sdl/link_opener.h"
#include "backends/sdl/raster_cache.h"
#include "backends/sdl/sdl_audio.h"
#include "backends/sdl/sdl_text.h"
#include "backends/sdl/window.h"
#include "platform/seeded_random.h"
#include "runtime/log.h"
#include "shell/course_timeline.h"
#include "storage/directory_storage.h"
#include "storage/file_shared_objects.h"
#include "storage/instance_lock.h"

namespace su {

namespace {

constexpr int kLinkNoticeMs = 5000;

} // namespace

std::filesystem::path pictureCacheDir(const std::filesystem::path& dataDir, bool dataDirGiven)
{
    return dataDirGiven ? dataDir / "cache" / "pictures" : RasterCache::defaultDir();
}

int runWindowSession(const CourseContent& content, const WindowOptions& options)
{
    const DataDirLock lock(options.dataDir);
    if (lock.refused()) {
        errorLog(lock.refusal());
        if (lock.state() == DataDirLock::State::heldByOther) {
            showAlreadyOpenNotice();
        }
        return kAlreadyOpenExitCode;
    }
    Scheduler scheduler;
    scheduler.setAlwaysDisplayFrames(false);
    // Sounds are decoded when a screen first asks for them, not here: the content loader
    // has already checked that every one is there, and decoding all of the course's sounds
    // would hold up the first frame for sounds no screen has asked for yet.
    SdlAudio audio(content.dir, scheduler);
    SeededRandom random(options.seed);
    SdlAppControl app;
    KeyEvents keys(app);
    Gestures gestures;
#if defined(__ANDROID__)
    SdlUrlOpener links;
#else
    XdgLinkOpener links;
    links.setMarketRewrite(
        [](const std::string& url) { return desktopStoreAddress(url, desktopHasMarketHandler); });
#endif
    SdlText text;
    DirectoryStorage storage(options.dataDir, scheduler);
    FileSharedObjectStore store(options.dataDir);
    // A save that reaches the folder means it takes writes again: whatever the run could
    // not save before, of either kind, is saved now.
    storage.setOnSaved([&store] { store.retryFailed(); });
    store.setOnSaved([&storage] { storage.retryUnsaved(); });
    LocalCalendar localCalendar;
    ClockCalendar fixedCalendar(scheduler, options.today.value_or(0));
    Calendar& calendar = options.today ? static_cast<Calendar&>(fixedCalendar) : localCalendar;
    Platform platform{scheduler, audio, random,  keys,  gestures, app,
                      links,     text,  storage, store, calendar};
    CourseTimeline course(platform, content);
    course.start();
    // The first display frame plays frame 1 on into the main menu before the window opens,
    // so that the first picture the learner sees is the main menu under its splash.
    scheduler.runUntil(scheduler.now());
    bool scriptFailed = false;
    const auto script = scriptFromEnvironment(scheduler, keys, gestures, app, course, scriptFailed);
    if (scriptFailed) {
        return 1; // as for a command line that is not understood
    }
    if (script) {
        script->setDesktopKeys([](const std::string& name) { return pushDesktopKey(name); });
        script->start();
    }

    WindowHooks hooks{scheduler,
                      keys,
                      gestures,
                      app,
                      [&course]() -> DisplayObject& { return course.root(); },
                      text,
                      content.dir,
                      options.fullscreen,
                      {},
                      {},
                      {}};
    hooks.rasterCacheDir = options.pictureCacheDir;
    // Every screen of the course can be reached in time; they are offered nearest first,
    // so that the screens the learner may open next are made first.
    hooks.reachable = [&course](int n) -> std::shared_ptr<DisplayObject> {
        const int frame = course.screenAhead(n);
        return frame > 0 ? course.timeline().preview(frame) : nullptr;
    };
    hooks.screen = [&course] { return course.timeline().currentFrame(); };
    // The window tells the learner what only the desktop knows: no sound device (the
    // audio retries at later plays and the notice goes once a device is found), and a
    // store or credit link that the desktop could not open.
    bool soundNoticeShown = false;
    int linkFailuresShown = 0;
    // A save that failed stays on screen until a later save reaches the disk: the menu
    // shows the scores kept in memory, and the learner must not think them kept.
    std::string saveNotice;
    int saveFailuresShown = 0;
    bool reviewNoticeShown = false;
    if (script) {
        hooks.takeScreenshotRequest = [&script] { return script->takeWindowShot(); };
    }
    bool startNoticePending = !options.startNotice.empty();
    hooks.updateNotices = [&](WindowNotices& notices) {
        if (startNoticePending) {
            startNoticePending = false;
            notices.show(options.startNotice);
            return;
        }
        if (!options.startNotice.empty() && notices.text() == options.startNotice) {
            return; // read first: the other notices follow once it is closed
        }
        if (audio.silent() && !soundNoticeShown) {
            soundNoticeShown = true;
            notices.show(kNoSoundNotice);
        } else if (!audio.silent() && soundNoticeShown) {
            soundNoticeShown = false;
            notices.hide(kNoSoundNotice);
        }
        auto problem = storage.saveProblem();
        if (!problem) {
            problem = store.saveProblem();
        }
        const int saveFailures = storage.saveFailures() + store.saveFailures();
        if (problem && saveFailures > saveFailuresShown) {
            saveFailuresShown = saveFailures;
            saveNotice = kSaveFailedNotice + *problem;
            notices.show(saveNotice);
        } else if (!problem && !saveNotice.empty()) {
            notices.hide(saveNotice);
            saveNotice.clear();
        }
        // A review schedule that was damaged and set aside at start is said once.
        if (const auto& notice = course.context().review().notice();
            !notice.empty() && !reviewNoticeShown && notices.text().empty()) {
            reviewNoticeShown = true;
            notices.show(notice, kReviewNoticeMs);
        }
        if (const int failures = links.failures(); failures > linkFailuresShown) {
            linkFailuresShown = failures;
            notices.show(kLinkFailedNotice, kLinkNoticeMs);
        }
    };
    hooks.afterFirstPresent = [&app, &options] {
        if (options.exitAfterFirstFrame) {
            reportFirstPresent("spanish-unit1");
            app.exit();
            return;
        }
#if !defined(__ANDROID__)
        // The look-up runs a desktop tool, which competes with opening the window; no
        // store link can be tapped before the first frame shows, so it starts only then.
        startMarketHandlerLookup();
#endif
    };
    return runWindow(hooks);
}

} // namespace su
