#pragma once

// The whole app on the headless platform: the virtual clock, recorded sound and links,
// real files in the data directory. Tests and the drive protocol run the app through it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "backends/headless/headless_platform.h"
#include "content/course_content.h"
#include "platform/calendar.h"
#include "runtime/scheduler.h"
#include "shell/course_timeline.h"
#include "storage/directory_storage.h"
#include "storage/file_shared_objects.h"
#include "storage/file_snapshots.h"

namespace su {

// The storage of one launch of the app: its files and its shared-object store.
struct SessionStorage {
    std::unique_ptr<StorageDir> files;
    std::unique_ptr<SharedObjectStore> store;
};
// Makes the storage anew for each launch; by default the real directory and store.
using StorageMaker =
    std::function<SessionStorage(const std::filesystem::path& dataDir, Scheduler& scheduler)>;

class HeadlessSession {
public:
    HeadlessSession(const CourseContent& content, std::filesystem::path dataDir, std::uint64_t seed,
                    StorageMaker makeStorage = {});
    ~HeadlessSession();

    // Constructs the app and lets it reach the main menu: frame 1's script runs and the
    // first display frame passes.
    void launch();
    // Ends the app as the system would (what was not flushed is lost; file writes
    // already made stay) and launches it again on the same data directory. The clock
    // goes on.
    void restart();
    // Moves the clock on, running everything that falls due.
    void wait(std::int64_t ms);

    [[nodiscard]] CourseTimeline& course() { return *course_; }
    [[nodiscard]] DisplayObject& root() { return course_->root(); }
    [[nodiscard]] bool exited() const { return app.exited(); }
    [[nodiscard]] const std::filesystem::path& dataDir() const { return dataDir_; }
    [[nodiscard]] const CourseContent& content() const { return content_; }
    [[nodiscard]] SharedObject& store() { return store_->getLocal(kStoreName); }
    [[nodiscard]] StorageDir& storage() { return *storage_; }
    // The score and setting files as they are on disk, read again only when they change.
    [[nodiscard]] FileSnapshots& ownedFiles() { return ownedFiles_; }

    Scheduler scheduler;
    RecordingAudio audio;
    SeededRandom random;
    FlagAppControl app;
    KeyEvents keys;
    Gestures gestures;
    RecordingLinks links;
    HeadlessText text;
    // The date moves with the virtual clock, from the local date unless a test or the
    // command line sets the first day before launch.
    ClockCalendar calendar;

private:
    void build();

    const CourseContent& content_;
    std::filesystem::path dataDir_;
    StorageMaker makeStorage_;
    std::unique_ptr<StorageDir> storage_;
    std::unique_ptr<SharedObjectStore> store_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<CourseTimeline> course_;
    FileSnapshots ownedFiles_;
};

} // namespace su
