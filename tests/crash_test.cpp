// Progress survives the app being killed at any moment. The real program runs lessons in
// drive mode on a real data directory and is killed with SIGKILL at a random moment,
// again and again. After each kill every file the app keeps must hold exactly what it
// held after some prefix of the app's writes: never a torn or mixed file, never an older
// state than the answers the app had already given promise, and the next start must show
// what is on disk.
//
// What the app would write is known from a model: the same commands, with the same seed,
// run in this process on a copy of the data directory, with every write recorded in order.
//
// Each kill comes after a chosen number of answers and a short random delay, so that it
// lands on a command being carried out whatever the speed of the machine and its disk;
// the data directory is on a RAM-backed file system where there is one. Each shard
// asserts how its kills fell: most before the last answer, and a share between a write
// and the answer that promises it.
//
// SU_CRASH_KILLS sets the number of kills over all shards (500 unless set). The scripts
// come from a fixed seed, so that every ctest run is the same; SU_CRASH_SEED=N replays
// seed N and SU_CRASH_SEED=random makes new ones, for long runs on demand (where a delay
// lands in the program's work still depends on the machine's speed).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_process.h"
#include "backends/headless/headless_platform.h"
#include "course_fixture.h"
#include "course_walker.h"
#include "drive.h"
#include "drive_state.h"
#include "lesson/score_text.h"
#include "storage/directory_storage.h"
#include "storage/file_shared_objects.h"
#include "storage/instance_lock.h"
#include "storage/review_file.h"

namespace su::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int kShards = 5;
constexpr std::uint64_t kFixedSeed = 20261224;
// How far past the chosen command's end, as the model timed it, a kill may come; and the
// longest delay of a kill during start.
constexpr double kKillSlackUs = 100;
constexpr double kStartDelayMs = 20;
// The least shares of kills that must land before the last answer, inside a command (its
// answer not yet given) and inside a command that writes. Kills between a write reaching
// the disk and the answer that promises it are counted and shown, not asserted: on a
// RAM-backed folder that window lasts a few microseconds, and how often a kill hits it
// depends on how busy the machine is.
constexpr double kLeastDuringLife = 0.8;
constexpr double kLeastInsideACommand = 0.25;
constexpr double kLeastInsideAWrite = 0.15;
const std::string kStoreFile = std::string(kStoreName) + ".store.json";
// Every life of the app begins on this date, so that the model and the killed program
// plan the same review dates.
constexpr const char* kToday = "2027-01-04";

// The files the app keeps, name to content; an absent file has no entry.
using DiskState = std::map<std::string, std::string>;

std::vector<std::string> keptFileNames()
{
    auto names = ownedFileNames();
    names.push_back(kStoreFile);
    names.push_back(kReviewFileName);
    return names;
}

std::optional<std::string> readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

DiskState readDisk(const fs::path& dir)
{
    DiskState state;
    for (const auto& name : keptFileNames()) {
        if (auto bytes = readBytes(dir / name)) {
            state[name] = *bytes;
        }
    }
    return state;
}

void writeDisk(const fs::path& dir, const DiskState& state)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, bytes] : state) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
}

std::string describe(const DiskState& state)
{
    std::string out;
    for (const auto& [name, bytes] : state) {
        out += "  " + name + " = " +
               json(bytes).dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    }
    return out.empty() ? "  (no files)\n" : out;
}

// ---------------------------------------------------------------------------------
// The model: the app in this process, with every completed write recorded in order.

using Micros = std::chrono::duration<double, std::micro>;

struct Write {
    std::string file;
    std::optional<std::string> content; // nothing: deleted
    std::size_t command;                // the command during which it happened
    double atUs = 0;                    // how long after the command began, in the model
};

struct WriteLog {
    std::vector<Write> writes;
    std::size_t command = 0;
    std::chrono::steady_clock::time_point commandBegan;
    void add(std::string file, std::optional<std::string> content)
    {
        const Micros at = std::chrono::steady_clock::now() - commandBegan;
        writes.push_back({std::move(file), std::move(content), command, at.count()});
    }
};

class RecordingStorage : public StorageDir {
public:
    RecordingStorage(const fs::path& dir, Scheduler& scheduler, WriteLog& log)
        : inner_(dir, scheduler), log_(log)
    {
    }
    [[nodiscard]] bool exists(const std::string& name) const override
    {
        return inner_.exists(name);
    }
    [[nodiscard]] std::optional<std::string> read(const std::string& name) const override
    {
        return inner_.read(name);
    }
    bool remove(const std::string& name) override
    {
        const bool removed = inner_.remove(name);
        if (removed) {
            log_.add(name, std::nullopt);
        }
        return removed;
    }
    std::optional<std::string> setAside(const std::string& name, std::string& error) override
    {
        return inner_.setAside(name, error);
    }
    void writeAsync(const std::string& name, std::string content,
                    std::function<void(bool ok)> onClosed) override
    {
        log_.add(name, content);
        inner_.writeAsync(name, std::move(content), std::move(onClosed));
    }
    [[nodiscard]] std::string pathOf(const std::string& name) const override
    {
        return inner_.pathOf(name);
    }

private:
    DirectoryStorage inner_;
    WriteLog& log_;
};

class RecordingObject : public ForwardingSharedObject {
public:
    RecordingObject(SharedObject& inner, std::string file, WriteLog& log)
        : ForwardingSharedObject(inner), file_(std::move(file)), log_(log)
    {
    }
    bool flush() override
    {
        const bool ok = ForwardingSharedObject::flush();
        if (ok) {
            log_.add(file_, encodeStoreValues(values()));
        }
        return ok;
    }

private:
    std::string file_;
    WriteLog& log_;
};

class RecordingStore : public SharedObjectStore {
public:
    RecordingStore(const fs::path& dir, WriteLog& log) : inner_(dir), log_(log) {}
    SharedObject& getLocal(const std::string& name) override
    {
        auto& slot = objects_[name];
        if (!slot) {
            slot = std::make_unique<RecordingObject>(inner_.getLocal(name),
                                                     inner_.fileOf(name).filename().string(), log_);
        }
        return *slot;
    }

private:
    FileSharedObjectStore inner_;
    WriteLog& log_;
    std::map<std::string, std::unique_ptr<RecordingObject>> objects_;
};

// The drive mode on storage that logs every write, driven by the same commands.
class ModelApp {
public:
    ModelApp(const fs::path& dir, std::uint64_t seed)
        : session(courseContent(), dir, seed, [this](const fs::path& d, Scheduler& clock) {
              return SessionStorage{std::make_unique<RecordingStorage>(d, clock, log),
                                    std::make_unique<RecordingStore>(d, log)};
          })
    {
        session.calendar.setFirstDay(*parseDate(kToday));
        session.launch();
    }

    // Carries out one command and gives how long it took, in microseconds.
    double run(const std::string& command)
    {
        log.commandBegan = std::chrono::steady_clock::now();
        drive.handle(command);
        ++log.command;
        return Micros(std::chrono::steady_clock::now() - log.commandBegan).count();
    }

    WriteLog log; // before the session, whose storage writes into it
    HeadlessSession session;
    DriveSession drive{session};
};

// A script of commands for one life of the app, and every write it makes, in order.
struct Plan {
    std::vector<std::string> commands;
    std::vector<double> commandUs; // how long each took in the model
    std::vector<Write> writes;
};

bool isReviewAnswer(const std::string& command)
{
    return command.rfind("tap reviewChoice", 0) == 0;
}

// A life that begins with `reviewFirst` lets a day pass on the menu and opens the review
// card when phrases are then due, so that kills find review answers to land on.
Plan planLife(const DiskState& start, std::uint64_t appSeed, std::mt19937_64& rng,
              std::size_t length, bool reviewFirst)
{
    TempDir modelDir;
    writeDisk(modelDir.path(), start);
    ModelApp model(modelDir.path(), appSeed);
    CourseWalker walker(rng);
    Plan plan;
    auto run = [&plan, &model](const std::string& command) {
        plan.commandUs.push_back(model.run(command));
        plan.commands.push_back(command);
    };
    if (reviewFirst) {
        for (const char* command : {"wait 86400000", "tap glossaryButton", "key back"}) {
            run(command);
        }
        if (const auto* card = model.session.root().find("reviewCard.reviewCardButton");
            card != nullptr && visibleOnStage(*card)) {
            run("tap reviewCard.reviewCardButton");
        }
    }
    while (plan.commands.size() < length) {
        for (const auto& command : walker.next(model.session.course(), model.session.exited())) {
            plan.commandUs.push_back(model.run(command));
            plan.commands.push_back(command);
        }
    }
    plan.writes = std::move(model.log.writes);
    return plan;
}

// ---------------------------------------------------------------------------------
// What the next start must show of the files on disk.

const json* findNode(const json& nodes, const std::string& path)
{
    const auto dot = path.find('.');
    const std::string head = path.substr(0, dot);
    for (const auto& node : nodes) {
        if (node["name"].is_string() && node["name"] == head) {
            return dot == std::string::npos ? &node
                                            : findNode(node["children"], path.substr(dot + 1));
        }
    }
    return nullptr;
}

void expectStartShows(const json& state, const DiskState& disk)
{
    json files = json::object();
    for (const auto& [name, bytes] : disk) {
        if (name != kStoreFile && name != kReviewFileName) {
            files[name] = bytes;
        }
    }
    EXPECT_EQ(state["files"], files);
    std::map<std::string, StoreValue> stored;
    if (auto it = disk.find(kStoreFile); it != disk.end()) {
        auto decoded = decodeStoreValues(it->second);
        ASSERT_TRUE(decoded) << "the store's file does not read back";
        stored = *decoded;
    }
    EXPECT_EQ(state["storeFlushed"], json::parse(storeValuesJson(stored).dump()));
    // The review schedule the start reports is the one on disk, phrase for phrase.
    ReviewRecord review;
    if (auto it = disk.find(kReviewFileName); it != disk.end()) {
        std::string why;
        auto decoded = decodeReviewRecord(it->second, why);
        ASSERT_TRUE(decoded) << "the review file does not read back: " << why;
        review = *decoded;
    }
    std::map<std::string, std::pair<int, std::string>> scheduled;
    for (const auto& p : review.phrases) {
        scheduled[p.sound] = {p.box, formatDate(p.due)};
    }
    std::map<std::string, std::pair<int, std::string>> reported;
    for (const auto& p : state["review"]["phrases"]) {
        reported[p["sound"]] = {p["box"].get<int>(), p["due"].get<std::string>()};
    }
    EXPECT_EQ(reported, scheduled);
    for (int n = 1; n <= kLessonCount; ++n) {
        const std::string tile = "part" + std::to_string(n);
        const auto it = disk.find(ProgressFiles::scoreFileName(lessonId(n)));
        const auto fields =
            it == disk.end() ? std::vector<std::string>{"0", "0", "0"} : splitScoreText(it->second);
        ASSERT_EQ(fields.size(), 3U);
        const char* names[] = {"rightResumeStat", "wrongResumeStat", "skipResumeStat"};
        for (std::size_t f = 0; f < 3; ++f) {
            const json* node = findNode(state["stage"], tile + "." + names[f]);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ((*node)["text"], fields[f]) << tile << "." << names[f];
        }
    }
    const auto selected = restoredSelection(
        stored.count("lessonSelected") ? std::optional<StoreValue>(stored.at("lessonSelected"))
                                       : std::nullopt,
        kLessonCount);
    const json* highlight =
        findNode(state["stage"], "part" + std::to_string(selected) + ".selectedPartArea");
    ASSERT_NE(highlight, nullptr);
    EXPECT_TRUE((*highlight)["visible"].get<bool>()) << "tile " << selected;
}

// Files in the data directory that are neither kept files nor set aside on purpose.
std::vector<std::string> strayFiles(const fs::path& dir)
{
    const auto kept = keptFileNames();
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const auto name = entry.path().filename().string();
        // The lock that keeps a second copy off the folder is no leftover.
        if (name != DataDirLock::kFileName &&
            std::find(kept.begin(), kept.end(), name) == kept.end()) {
            stray.push_back(name);
        }
    }
    return stray;
}

std::size_t envCount(const char* name, std::size_t fallback)
{
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? static_cast<std::size_t>(std::stoull(v)) : fallback;
}

// ---------------------------------------------------------------------------------

class CrashTest : public ::testing::TestWithParam<int> {};

TEST_P(CrashTest, EveryKillLeavesCompleteFilesThatTheNextStartShows)
{
    const std::size_t total = envCount("SU_CRASH_KILLS", 500);
    const std::size_t kills = (total + kShards - 1) / kShards;
    const std::uint64_t seed =
        runSeed("SU_CRASH_SEED", kFixedSeed) * kShards + static_cast<unsigned>(GetParam());
    std::mt19937_64 rng(seed);
    SCOPED_TRACE("SU_CRASH_SEED replays this shard: seed " + std::to_string(seed / kShards));
    std::cout << "[ crash ] shard " << GetParam() << ": SU_CRASH_SEED=" << seed / kShards << "\n";

    TempDir dataDir;
    DiskState disk;
    std::size_t survived = 0;
    std::size_t duringLife = 0;
    std::size_t insideACommand = 0;
    std::size_t insideAWrite = 0;
    std::size_t unanswered = 0;
    std::size_t inReviewAnswers = 0;

    for (std::size_t kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const std::uint64_t appSeed = rng();
        const bool reviewFirst = disk.count(kReviewFileName) != 0 && rng() % 2 == 0;
        const Plan plan = planLife(disk, appSeed, rng, 20 + rng() % 60, reviewFirst);
        const bool duringStart = rng() % 10 == 0;

        ProcessOptions options;
        options.args = {
            "--drive", "--data-dir", dataDir.path().string(), "--seed", std::to_string(appSeed),
            "--today", kToday};
        AppProcess child(options);
        const auto started = AppProcess::Clock::now();
        std::size_t stateLines = 0;
        if (!duringStart) {
            child.send("state\n");
            child.pump(started + std::chrono::seconds(60), 1);
            const auto lines = child.outLines();
            ASSERT_EQ(lines.size(), 1U) << child.err();
            const json state = json::parse(lines[0]);
            ASSERT_EQ(state["frame"], 2);
            expectStartShows(state, disk);
            const auto stray = strayFiles(dataDir.path());
            EXPECT_TRUE(stray.empty()) << "left in the data directory: " << stray.front();
            stateLines = 1;
        }
        // The kill lands on a chosen command. Only the commands up to it are sent, and the
        // kill comes once the answers before it are in: however fast the machine, the app
        // is then carrying that command out or has just done it. Half the kills aim at a
        // command that writes, a random time after its write as the model timed it; the
        // others a random time into any command.
        std::size_t target =
            std::uniform_int_distribution<std::size_t>(0, plan.commands.size() - 1)(rng);
        double fromUs = 0;
        std::vector<std::size_t> reviewAnswers; // the writes of review answers
        for (std::size_t w = 0; w < plan.writes.size(); ++w) {
            if (isReviewAnswer(plan.commands[plan.writes[w].command])) {
                reviewAnswers.push_back(w);
            }
        }
        if (!plan.writes.empty() && rng() % 2 == 0) {
            const Write& aim = !reviewAnswers.empty() && rng() % 2 == 0
                                   ? plan.writes[reviewAnswers[rng() % reviewAnswers.size()]]
                                   : plan.writes[rng() % plan.writes.size()];
            target = aim.command;
            fromUs = aim.atUs;
        }
        if (duringStart) {
            target = plan.commands.size() - 1;
        }
        std::string script;
        for (std::size_t i = 0; i < target; ++i) {
            script += plan.commands[i] + "\n";
        }
        child.send(script);
        if (!duringStart) {
            child.pump(AppProcess::Clock::now() + std::chrono::seconds(60), stateLines + target);
        }
        // The chosen command goes alone, once the app waits for it.
        child.send(plan.commands[target] + "\n");
        const double delayUs = std::uniform_real_distribution<double>(
            fromUs, duringStart ? kStartDelayMs * 1000
                                : std::max(fromUs, plan.commandUs[target]) + kKillSlackUs)(rng);
        // The delay runs out whether or not the answer comes first.
        const auto from = AppProcess::Clock::now();
        child.pump(from + std::chrono::microseconds(static_cast<long long>(delayUs)));
        child.kill();
        const int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the app ended by itself before the kill:\n"
            << child.err();

        // Every answer given is a promise that the command's writes are on disk.
        const std::size_t answered =
            child.outLineCount() > stateLines ? child.outLineCount() - stateLines : 0;
        std::size_t promised = 0;
        while (promised < plan.writes.size() && plan.writes[promised].command < answered) {
            ++promised;
        }
        const DiskState found = readDisk(dataDir.path());
        DiskState expected = disk;
        std::optional<std::size_t> match;
        for (std::size_t k = 0; k <= plan.writes.size(); ++k) {
            if (k > 0) {
                const auto& w = plan.writes[k - 1];
                if (w.content) {
                    expected[w.file] = *w.content;
                } else {
                    expected.erase(w.file);
                }
            }
            if (k >= promised && expected == found) {
                match = k;
                break;
            }
        }
        ASSERT_TRUE(match) << "after " << answered << " answers (" << promised
                           << " writes promised of " << plan.writes.size()
                           << ") the data directory holds\n"
                           << describe(found) << "which no prefix of the writes gives";
        duringLife += answered < plan.commands.size() ? 1 : 0;
        const bool inside = !duringStart && answered == target;
        insideACommand += inside ? 1 : 0;
        insideAWrite +=
            inside && std::any_of(plan.writes.begin(), plan.writes.end(),
                                  [target](const Write& w) { return w.command == target; })
                ? 1
                : 0;
        unanswered += *match > promised ? 1 : 0;
        // Kills that land on a review answer that moves a phrase in the schedule.
        inReviewAnswers +=
            !duringStart && isReviewAnswer(plan.commands[target]) &&
                    std::any_of(plan.writes.begin(), plan.writes.end(),
                                [target](const Write& w) {
                                    return w.command == target && w.file == kReviewFileName;
                                })
                ? 1
                : 0;
        disk = found;
        ++survived;
    }
    std::cout << "[ crash ] shard " << GetParam() << ": " << survived << " kills survived, "
              << duringLife << " of them before the last answer, " << insideACommand
              << " inside a command, " << insideAWrite << " inside one that writes, " << unanswered
              << " after a write that was not yet answered, " << inReviewAnswers
              << " on a review answer that moves a phrase\n";
    EXPECT_GE(static_cast<double>(duringLife), kLeastDuringLife * static_cast<double>(kills))
        << "too few kills landed before the last answer";
    EXPECT_GE(static_cast<double>(insideACommand),
              kLeastInsideACommand * static_cast<double>(kills))
        << "too few kills landed inside a command";
    EXPECT_GE(static_cast<double>(insideAWrite), kLeastInsideAWrite * static_cast<double>(kills))
        << "too few kills landed inside a command that writes";
    if (kills >= 50) {
        EXPECT_GT(inReviewAnswers, 0U) << "no kill landed on a review answer";
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, CrashTest, ::testing::Range(0, kShards));

TEST(KilledWrites, OnlyTheTemporariesOfCopiesThatAreGoneAreClearedAtStart)
{
    // A process id that is certainly free: a child that has ended and been waited for.
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const auto temporary = [](const char* target, pid_t pid) {
        return std::string(".") + target + ".spanish-unit1-tmp-" + std::to_string(pid) + "-3";
    };
    TempDir dir;
    const std::string left = temporary("dataqvt-001-l1.txt", gone);
    const std::string running = temporary("zeqLearnApp.store.json", ::getppid());
    const std::string others[] = {running, ".notes.txt.tmp-" + std::to_string(gone) + "-1",
                                  "dataqvt-001-l2.txt"};
    for (const auto& name : {left, others[0], others[1], others[2]}) {
        std::ofstream(dir.path() / name) << "x";
    }
    fs::create_directory(dir.path() / temporary("dataqvt-001-l3.txt", gone));
    Scheduler scheduler;
    DirectoryStorage storage(dir.path(), scheduler);
    EXPECT_FALSE(fs::exists(dir.path() / left));
    for (const auto& name : others) {
        EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / temporary("dataqvt-001-l3.txt", gone)));
}

} // namespace
} // namespace su::test
