// The course in a web page. The page's script (src/backends/web/shell.js) mounts the
// progress folder from the browser's database and takes the tab's lock before this runs.
// Without ?drive the window runs on the page's canvas a frame at a time; with ?drive the
// whole app runs headless on its virtual clock and answers the page's drive calls.

#include <emscripten.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "backends/sdl/sdl_audio.h"
#include "backends/sdl/sdl_text.h"
#include "backends/sdl/window.h"
#include "backends/web/web_host.h"
#include "content/course_content.h"
#include "drive.h"
#include "drive_command.h"
#include "drive_executor.h"
#include "headless_session.h"
#include "market_link.h"
#include "platform/calendar.h"
#include "platform/seeded_random.h"
#include "runtime/log.h"
#include "shell/course_timeline.h"
#include "storage/directory_storage.h"
#include "storage/file_shared_objects.h"
#include "window_session.h"

namespace {

// Where the page puts things: the course is preloaded, progress is the folder mounted from
// the browser's database, and drive mode keeps its data in memory under a relative name,
// so that no absolute path reaches its answers.
constexpr const char* kContentDir = "/content";
constexpr const char* kProgressDir = "/progress";
constexpr const char* kDriveRunDir = "/drive";
constexpr const char* kDriveDataDir = "data";
constexpr int kLinkNoticeMs = 5000;
constexpr const char* kWriteBackFailedNotice =
    "Progress could not be saved in this browser: it lasts until the page is closed";

EM_JS(int, su_js_drive_mode, (), { return Module.suHost.driveMode ? 1 : 0; });
EM_JS(char*, su_js_seed, (), {
    const seed = Module.suHost.seed;
    return seed == null ? 0 : stringToNewUTF8(seed);
});
EM_JS(char*, su_js_today, (), {
    const today = Module.suHost.today;
    return today == null ? 0 : stringToNewUTF8(today);
});
EM_JS(void, su_js_failed, (const char* why), { Module.suHost.failed(UTF8ToString(why)); });

// The window's session: everything the course runs on, kept for the page's lifetime.
struct WebWindowSession {
    WebWindowSession(const su::CourseContent& content, std::uint64_t seed)
        : audio(content.dir, scheduler), random(seed), keys(app), links([](const std::string& url) {
              return su::desktopStoreAddress(url, [] { return false; });
          }),
          storage(std::make_unique<su::DirectoryStorage>(kProgressDir, scheduler)),
          store(std::make_unique<su::FileSharedObjectStore>(kProgressDir)),
          platform{scheduler, audio, random,  keys,  gestures, app,
                   links,     text,  storage, store, calendar},
          course(platform, content)
    {
    }

    su::Scheduler scheduler;
    su::SdlAudio audio;
    su::SeededRandom random;
    su::SdlAppControl app;
    su::KeyEvents keys;
    su::Gestures gestures;
    su::BrowserLinkOpener links;
    su::SdlText text;
    su::WrittenBackStorage storage;
    su::WrittenBackStore store;
    su::LocalCalendar calendar;
    su::Platform platform;
    su::CourseTimeline course;
};

void runWindowInPage(const su::CourseContent& content, std::uint64_t seed)
{
    // WebGL: SDL's software renderer here would draw at the page's CSS pixels, not the
    // screen's, and the window's own test for software OpenGL knows only the desktop.
    setenv("SDL_RENDER_DRIVER", "opengles2", 0);
    auto* s = new WebWindowSession(content, seed); // lives as long as the page
    s->scheduler.setAlwaysDisplayFrames(false);
    s->course.start();
    s->scheduler.runUntil(s->scheduler.now());
    auto* hooks = new su::WindowHooks{s->scheduler,
                                      s->keys,
                                      s->gestures,
                                      s->app,
                                      [s]() -> su::DisplayObject& { return s->course.root(); },
                                      s->text,
                                      content.dir,
                                      false,
                                      [] { su::announceReady(); },
                                      {},
                                      {}};
    hooks->reachable = [s](int n) { return s->course.previewAhead(n); };
    hooks->shown = [s] { return s->course.previewShown(); };
    hooks->screen = [s] { return s->course.screenAndAnswers(); };
    hooks->updateNotices = [s, soundShown = false, reviewShown = false, linkFailures = 0,
                            writeFailures = 0](su::WindowNotices& notices) mutable {
        if (s->audio.silent() && !soundShown) {
            soundShown = true;
            notices.show(su::kNoSoundNotice);
        } else if (!s->audio.silent() && soundShown) {
            soundShown = false;
            notices.hide(su::kNoSoundNotice);
        }
        // A review schedule that was damaged and set aside at start is said once.
        if (const auto& notice = s->course.context().review().notice();
            !notice.empty() && !reviewShown && notices.text().empty()) {
            reviewShown = true;
            notices.show(notice, su::kReviewNoticeMs);
        }
        if (const int failures = s->links.failures(); failures > linkFailures) {
            linkFailures = failures;
            notices.show(su::kLinkFailedNotice, kLinkNoticeMs);
        }
        if (const int failures = su::progressWriteFailures(); failures > writeFailures) {
            writeFailures = failures;
            notices.show(kWriteBackFailedNotice);
        }
    };
    hooks->takeSteps = [](std::unique_ptr<su::WindowSteps> steps) {
        su::runStepsInBrowser(std::move(steps), {});
    };
    if (const int code = su::runWindow(*hooks); code != 0) {
        su_js_failed("the page's canvas could not be opened");
    }
}

struct DriveInPage {
    DriveInPage(const su::CourseContent& content, std::uint64_t seed, std::optional<su::Day> today)
        : session(content, kDriveDataDir, seed), drive(session)
    {
        if (today) {
            session.calendar.setFirstDay(*today);
        }
    }
    su::HeadlessSession session;
    su::DriveSession drive;
    bool launched = false;
    std::string answer;
};
DriveInPage* gDrive = nullptr;

// A seed as the command line takes it: decimal digits only, from 0 to 2^64 - 1.
bool parseSeed(const std::string& text, std::uint64_t& seed)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
    return !text.empty() && ec == std::errc() && ptr == end;
}

} // namespace

extern "C" {

// Answers one drive command line of `length` bytes, as `spanish-unit1 --drive` does; null once
// `quit` has ended the session. The app launches at the first command, so that the page can first
// put stored files into the data folder.
EMSCRIPTEN_KEEPALIVE const char* su_web_drive(const char* line, int length)
{
    if (gDrive == nullptr || gDrive->drive.quitRequested()) {
        return nullptr;
    }
    if (!gDrive->launched) {
        gDrive->launched = true;
        gDrive->session.launch();
    }
    gDrive->answer.clear();
    const std::string text(line, static_cast<std::size_t>(length));
    if (text.size() > su::kMaxDriveLineBytes) {
        gDrive->answer = su::driveFailure("the line is longer than " +
                                          std::to_string(su::kMaxDriveLineBytes) + " bytes")
                             .dump();
    } else {
        gDrive->drive.handle(text, gDrive->answer);
    }
    return gDrive->answer.c_str();
}
}

int main()
{
    // The page's C library starts with a umask of 0777, under which every file the app
    // makes with a mode of its own (a screenshot's temporary file) could not be opened
    // again; this is the mask a desktop session has.
    ::umask(022);
    std::uint64_t seed = 0;
    if (char* given = su_js_seed()) {
        const std::string text(given);
        std::free(given);
        if (!parseSeed(text, seed)) {
            su_js_failed(
                ("seed: \"" + text + "\" is not a whole number from 0 to " + "18446744073709551615")
                    .c_str());
            return 1;
        }
    } else {
        std::random_device device;
        seed = (static_cast<std::uint64_t>(device()) << 32) | device();
    }
    std::optional<su::Day> today;
    if (char* given = su_js_today()) {
        const std::string text(given);
        std::free(given);
        today = su::parseDate(text);
        if (!today) {
            su_js_failed(("today: \"" + text + "\" is not a date of the form YYYY-MM-DD").c_str());
            return 1;
        }
    }
    std::string error;
    static const auto content = su::loadCourseContent(kContentDir, error);
    if (!content || !su::courseFontsOpen(*content, error)) {
        su_js_failed(("cannot start: " + error).c_str());
        return 2;
    }
    if (su_js_drive_mode() != 0) {
        std::filesystem::create_directories(kDriveRunDir);
        std::filesystem::current_path(kDriveRunDir);
        gDrive = new DriveInPage(*content, seed, today);
        su::announceReady();
        return 0;
    }
    runWindowInPage(*content, seed);
    return 0;
}
