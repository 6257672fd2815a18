#include "window_session.h"

#include "market_link.h"
#include "process_clock.h"
#include "script_player.h"

#include "backends/sdl/link_opener.h"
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

int runWindowSession(const CourseContent& content, const WindowOptions& options)
{
    const DataDirLock lock(options.dataDir);
    if (lock.state() == DataDirLock::State::heldByOther) {
        errorLog("Spanish Unit 1 is already open on " + options.dataDir.string() +
                 "; this copy closes so that the two do not undo each other's progress");
        showAlreadyOpenNotice();
        return 0;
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
    XdgLinkOpener links;
    startMarketHandlerLookup();
    links.setMarketRewrite(
        [](const std::string& url) { return desktopStoreAddress(url, desktopHasMarketHandler); });
    SdlText text;
    DirectoryStorage storage(options.dataDir, scheduler);
    FileSharedObjectStore store(options.dataDir);
    Platform platform{scheduler, audio, random, keys, gestures, app, links, text, storage, store};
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
                      {}};
    if (options.exitAfterFirstFrame) {
        hooks.afterFirstPresent = [&app] {
            reportFirstPresent("spanish-unit1");
            app.exit();
        };
    }
    return runWindow(hooks);
}

} // namespace su
