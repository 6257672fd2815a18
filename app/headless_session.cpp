/*
 * Each launch builds storage, then a platform that ties it to the session's clock, sound and
 * input, then the course that runs on it. A restart takes these down in reverse and builds them
 * again, while the scheduler, random source and calendar carry on. Callers launch before using the
 * course or storage, which are null until then.
 */
#include "headless_session.h"

#include "storage/progress_files.h"

namespace su {

HeadlessSession::HeadlessSession(const CourseContent& content, std::filesystem::path dataDir,
                                 std::uint64_t seed, StorageMaker makeStorage)
    : audio(scheduler), random(seed), keys(app), calendar(scheduler, localToday()),
      content_(content), dataDir_(std::move(dataDir)), makeStorage_(std::move(makeStorage)),
      ownedFiles_(dataDir_, ProgressFiles::ownedFileNames(content.catalogue.lessonCount()))
{
    // An empty maker selects the real directory and store.
    if (!makeStorage_) {
        makeStorage_ = [](const std::filesystem::path& dir, Scheduler& clock) {
            auto files = std::make_unique<DirectoryStorage>(dir, clock);
            // Each callback holds a plain pointer to the other object, so the two must live
            // equally long.
            auto store = std::make_unique<FileSharedObjectStore>(dir);
            // As in the window: a save that reaches the folder saves what could not be.
            files->setOnSaved([s = store.get()] { s->retryFailed(); });
            store->setOnSaved([f = files.get()] { f->retryUnsaved(); });
            return SessionStorage{std::move(files), std::move(store)};
        };
    }
    audio.known = content_.catalogue.soundAssets();
}

HeadlessSession::~HeadlessSession()
{
    // The course goes first, while everything it was built on still exists.
    course_.reset();
}

void HeadlessSession::build()
{
    auto made = makeStorage_(dataDir_, scheduler);
    storage_ = std::move(made.files);
    store_ = std::move(made.store);
    platform_ = std::make_unique<Platform>(Platform{scheduler, audio, random, keys, gestures, app,
                                                    links, text, *storage_, *store_, calendar});
    course_ = std::make_unique<CourseTimeline>(*platform_, content_);
}

void HeadlessSession::launch()
{
    build();
    course_->start();
    // The frame count belongs to the scheduler, which outlives a restart, so a relaunch can take
    // the other branch.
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
    // The scheduler counts in microseconds: wait(250) moves it on by 250000.
    scheduler.runUntil(scheduler.now() + ms * 1000);
}

} // namespace su
