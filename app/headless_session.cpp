#include "headless_session.h"

#include <cstdlib>
#include <unistd.h>

namespace su {

HeadlessSession::HeadlessSession(const CourseContent& content, std::filesystem::path dataDir,
                                 std::uint64_t seed, StorageMaker makeStorage)
    : audio(scheduler), random(seed), keys(app), content_(content), dataDir_(std::move(dataDir)),
      makeStorage_(std::move(makeStorage))
{
    if (!makeStorage_) {
        makeStorage_ = [](const std::filesystem::path& dir, Scheduler& clock) {
            return SessionStorage{std::make_unique<DirectoryStorage>(dir, clock),
                                  std::make_unique<FileSharedObjectStore>(dir)};
        };
    }
    audio.known = content_.catalogue.soundAssets();
}

HeadlessSession::~HeadlessSession()
{
    course_.reset();
}

void HeadlessSession::build()
{
    auto made = makeStorage_(dataDir_, scheduler);
    storage_ = std::move(made.files);
    store_ = std::move(made.store);
    platform_ = std::make_unique<Platform>(
        Platform{scheduler, audio, random, keys, gestures, app, links, text, *storage_, *store_});
    course_ = std::make_unique<CourseTimeline>(*platform_, content_);
}

void HeadlessSession::launch()
{
    build();
    course_->start();
    if (scheduler.displayFrameCount() == 0) {
        scheduler.runUntil(scheduler.now());
    } else {
        scheduler.runDisplayFrameNow();
    }
}

void HeadlessSession::restart()
{
    course_.reset();
    platform_.reset();
    store_.reset();
    storage_.reset();
    // A new process: nothing registered, gestures off, not exited.
    keys.keyDown.clear();
    keys.keyUp.clear();
    gestures.swipe.clear();
    gestures.setGestureMode(false);
    app.reset();
    // The new run registers its fonts and makes its sounds afresh.
    text.fonts.clear();
    audio.newRun();
    launch();
}

void HeadlessSession::wait(std::int64_t ms)
{
    scheduler.runUntil(scheduler.now() + ms * 1000);
}

std::filesystem::path defaultContentDir()
{
    if (const char* env = std::getenv("SPANISH_UNIT1_CONTENT")) {
        return env;
    }
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto installed = exe.parent_path().parent_path() / "share" / "spanish-unit1";
        // An installed folder that is there but cannot be looked into is still the one to
        // use: loading it then stops the start with a message that names it.
        const auto status = std::filesystem::status(installed / "course.json", ec);
        if (std::filesystem::is_regular_file(status) ||
            (ec && ec != std::errc::no_such_file_or_directory &&
             ec != std::errc::not_a_directory)) {
            return installed;
        }
    }
    return SU_SOURCE_CONTENT_DIR;
}

} // namespace su
