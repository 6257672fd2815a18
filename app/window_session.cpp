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

#if defined(__ANDROID__)
using DesktopLinkOpener = SdlUrlOpener;
#else
using DesktopLinkOpener = XdgLinkOpener;
#endif

// What the window tells the learner that only the desktop knows: the notice the run starts
// with, no sound device (the audio retries at later plays and the notice goes once a device
// is found), a save that failed, a review schedule set aside, and a store or credit link
// that the desktop could not open.
class DesktopNotices {
public:
    DesktopNotices(const std::string& startNotice, const SdlAudio& audio,
                   const DirectoryStorage& storage, const FileSharedObjectStore& store,
                   const CourseTimeline& course, const DesktopLinkOpener& links)
        : startNotice_(startNotice), startNoticePending_(!startNotice.empty()), audio_(audio),
          storage_(storage), store_(store), course_(course), links_(links)
    {
    }

    // Brings the window's notices up to date, after every pass of its loop.
    void update(WindowNotices& notices)
    {
        if (startNoticePending_) {
            startNoticePending_ = false;
            notices.show(startNotice_);
            return;
        }
        if (!startNotice_.empty() && notices.text() == startNotice_) {
            return; // read first: the other notices follow once it is closed
        }
        updateSound(notices);
        updateSave(notices);
        // A review schedule that was damaged and set aside at start is said once.
        if (const auto& notice = course_.context().review().notice();
            !notice.empty() && !reviewNoticeShown_ && notices.text().empty()) {
            reviewNoticeShown_ = true;
            notices.show(notice, kReviewNoticeMs);
        }
        if (const int failures = links_.failures(); failures > linkFailuresShown_) {
            linkFailuresShown_ = failures;
            notices.show(kLinkFailedNotice, kLinkNoticeMs);
        }
    }

private:
    void updateSound(WindowNotices& notices)
    {
        if (audio_.silent() && !soundNoticeShown_) {
            soundNoticeShown_ = true;
            notices.show(kNoSoundNotice);
        } else if (!audio_.silent() && soundNoticeShown_) {
            soundNoticeShown_ = false;
            notices.hide(kNoSoundNotice);
        }
    }

    // A save that failed stays on screen until a later save reaches the disk: the menu
    // shows the scores kept in memory, and the learner must not think them kept.
    void updateSave(WindowNotices& notices)
    {
        auto problem = storage_.saveProblem();
        if (!problem) {
            problem = store_.saveProblem();
        }
        const int saveFailures = storage_.saveFailures() + store_.saveFailures();
        if (problem && saveFailures > saveFailuresShown_) {
            saveFailuresShown_ = saveFailures;
            saveNotice_ = kSaveFailedNotice + *problem;
            notices.show(saveNotice_);
        } else if (!problem && !saveNotice_.empty()) {
            notices.hide(saveNotice_);
            saveNotice_.clear();
        }
    }

    const std::string& startNotice_;
    bool startNoticePending_;
    const SdlAudio& audio_;
    const DirectoryStorage& storage_;
    const FileSharedObjectStore& store_;
    const CourseTimeline& course_;
    const DesktopLinkOpener& links_;
    bool soundNoticeShown_ = false;
    int linkFailuresShown_ = 0;
    std::string saveNotice_;
    int saveFailuresShown_ = 0;
    bool reviewNoticeShown_ = false;
};

// The window's hooks into the running course: its stage, the screens ahead to make ready,
// and what happens once the first frame shows.
WindowHooks courseWindowHooks(Platform& platform, SdlAppControl& app, SdlText& text,
                              CourseTimeline& course, const CourseContent& content,
                              const WindowOptions& options)
{
    WindowHooks hooks{platform.scheduler,
                      platform.keys,
                      platform.gestures,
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
    hooks.reachable = [&course](int n) { return course.previewAhead(n); };
    hooks.shown = [&course] { return course.previewShown(); };
    hooks.screen = [&course] { return course.screenAndAnswers(); };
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
    return hooks;
}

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
    DesktopLinkOpener links;
#if !defined(__ANDROID__)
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
    WindowHooks hooks = courseWindowHooks(platform, app, text, course, content, options);
    if (script) {
        script->setDesktopKeys([](const std::string& name) { return pushDesktopKey(name); });
        script->start();
        hooks.takeScreenshotRequest = [&script] { return script->takeWindowShot(); };
    }
    DesktopNotices notices(options.startNotice, audio, storage, store, course, links);
    hooks.updateNotices = [&notices](WindowNotices& shown) { notices.update(shown); };
    return runWindow(hooks);
}

} // namespace su
