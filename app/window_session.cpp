#include "window_session.h"

#include "market_link.h"

#include "platform/directory_storage.h"
#include "platform/file_shared_objects.h"
#include "platform/headless/headless_platform.h"
#include "platform/log.h"
#include "platform/sdl/link_opener.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/window.h"
#include "shell/course_timeline.h"

namespace su {

int runWindowSession(const CourseContent& content, const WindowOptions& options)
{
    Scheduler scheduler;
    scheduler.setAlwaysDisplayFrames(false);
    SdlAudio audio(content.dir);
    for (const auto& name : content.catalogue.soundAssets()) {
        if (!audio.load(name)) {
            errorLog("cannot load the sound " + audio.soundPath(name).string());
            return 2;
        }
    }
    SeededRandom random(options.seed);
    SdlAppControl app;
    KeyEvents keys(app);
    Gestures gestures;
    XdgLinkOpener links;
    links.setMarketRewrite(
        [](const std::string& url) { return desktopStoreAddress(url, desktopHasMarketHandler); });
    SdlText text;
    DirectoryStorage storage(options.dataDir, scheduler);
    FileSharedObjectStore store(options.dataDir);
    Platform platform{scheduler, audio, random, keys, gestures, app, links, text, storage, store};
    CourseTimeline course(platform, content);
    course.start();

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
        hooks.afterFirstPresent = [&app] { app.exit(); };
    }
    return runWindow(hooks);
}

} // namespace su
