// A monkey at the drive protocol: long random streams of taps on visible controls, taps
// anywhere, keys, swipes, waits, nonsense lines and restarts, with the app's invariants
// checked after every step. A failing stream is cut down to a short one that still
// fails and printed with its seed, ready to be fed to `spanish-unit1 --drive --seed N`
// on an empty data directory.
//
// SU_MONKEY_STEPS sets the steps over all shards (200,000 unless set). The streams come
// from a fixed seed, so that every ctest run is the same; SU_MONKEY_SEED=N replays the
// streams of seed N and SU_MONKEY_SEED=random makes new ones, for long runs on demand.
// Every kind of screen must take its share of the steps, or the streams test too little.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "course_fixture.h"
#include "course_walker.h"
#include "drive.h"
#include "lesson/rating.h"
#include "storage/directory_storage.h"

namespace su::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int kShards = 4;
constexpr std::uint64_t kFixedSeed = 20261224;

std::size_t envCount(const char* name, std::size_t fallback)
{
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? static_cast<std::size_t>(std::stoull(v)) : fallback;
}

// Every change of screen that the app's navigation can make. A delayed jump acting on a
// screen other than its own would show up as a step outside this set.
bool isNavigationStep(int from, int to)
{
    if (to == kMainMenuFrame) {
        return from != kMainMenuFrame;
    }
    if (from == kMainMenuFrame) {
        return to == kResetFrame || to == kCreditsFrame || to == kGalleryFrame ||
               to == kReviewFrame || (lessonOfFrame(to) >= 1 && to == baseFrame(lessonOfFrame(to)));
    }
    const int lesson = lessonOfFrame(from);
    if (lesson < 1) {
        return false;
    }
    const int offset = from - baseFrame(lesson);
    const int step = to - from;
    if (offset == kResultsOffset) {
        const bool last = lesson == kLessonCount;
        return to == baseFrame(lesson) || (!last && to == baseFrame(lesson + 1)) ||
               (last && to == kPromoFrame);
    }
    if (offset == 15) {
        return step == 10;
    }
    if (offset == 40) {
        return step == -15 || step == 10;
    }
    return step == kScreenStep;
}

// The three counts of a score text in the app's own form: plain decimals without sign or
// leading zeros, joined by "|", nothing else.
std::optional<std::vector<long long>> scoreCounts(const std::string& text)
{
    std::vector<long long> counts;
    std::size_t from = 0;
    for (;;) {
        const auto bar = text.find('|', from);
        const std::string field = text.substr(from, bar == std::string::npos ? bar : bar - from);
        if (field.empty() || field.size() > 10 || (field.size() > 1 && field[0] == '0') ||
            field.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        counts.push_back(std::stoll(field));
        if (bar == std::string::npos) {
            break;
        }
        from = bar + 1;
    }
    if (counts.size() != 3 || counts[1] > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return counts;
}

// The names of the files in a folder that anything created, changed, renamed or deleted
// since the last look, as the kernel reports them; everything where it cannot say (no
// inotify, its queue overflowed, the folder itself went).
class FolderChanges {
public:
    explicit FolderChanges(const fs::path& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        constexpr std::uint32_t kEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                          IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF |
                                          IN_MOVE_SELF | IN_ONLYDIR;
        if (fd_ >= 0 && ::inotify_add_watch(fd_, dir.c_str(), kEvents) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderChanges()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    // The names touched since the last call, or nothing when every file is to be looked at.
    std::optional<std::set<std::string>> take()
    {
        if (fd_ < 0) {
            return std::nullopt;
        }
        drain();
        // What the folder held before the first look is not known from the watch, nor
        // anything once the watch has lost track.
        if (!looked_ || lost_) {
            looked_ = true;
            touched_.clear();
            return std::nullopt;
        }
        return std::exchange(touched_, {});
    }

private:
    void drain()
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                break; // EAGAIN: nothing more has happened
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) !=
                    0) {
                    lost_ = true;
                } else if (event->len > 0) {
                    touched_.insert(event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int fd_;
    bool looked_ = false;
    bool lost_ = false;
    std::set<std::string> touched_;
};

class Monkey {
public:
    Monkey(const fs::path& dir, std::uint64_t appSeed)
        : session_(courseContent(), dir, appSeed), drive_(session_), changes_(dir)
    {
        session_.launch();
        watch();
    }

    // Runs one command and returns what is wrong afterwards, or nothing.
    std::optional<std::string> step(const std::string& command)
    {
        const int frameBefore = session_.course().timeline().currentFrame();
        const auto storeBefore = session_.store().values();
        lastCommand_ = resolved(command, session_.course());
        const std::string answerLine = drive_.handle(lastCommand_);
        if (&session_.course() != watched_) {
            watch(); // a restart made a new app
            jumps_.clear();
        }
        const json answer = json::parse(answerLine, nullptr, false);
        if (answer.is_discarded() || !answer.contains("ok")) {
            return "the answer is not a JSON object with ok: " + answerLine;
        }
        if (answer["ok"] == false && (session_.course().timeline().currentFrame() != frameBefore ||
                                      session_.store().values() != storeBefore)) {
            return "a refused command changed the app: " + answerLine;
        }
        return checkInvariants();
    }

    HeadlessSession& session() { return session_; }
    // The last command as the drive protocol received it.
    [[nodiscard]] const std::string& lastCommand() const { return lastCommand_; }

private:
    void watch()
    {
        watched_ = &session_.course();
        auto& timeline = watched_->timeline();
        auto previous = timeline.onFrameChanged;
        timeline.onFrameChanged = [this, previous](int from, int to) {
            if (previous) {
                previous(from, to);
            }
            jumps_.emplace_back(from, to);
        };
    }

    std::optional<std::string> checkInvariants()
    {
        auto& course = session_.course();
        const auto jumps = std::move(jumps_);
        jumps_.clear();
        for (const auto& [from, to] : jumps) {
            if (from != 0 && !(from == 1 && to == kMainMenuFrame) && !isNavigationStep(from, to)) {
                return "a jump from frame " + std::to_string(from) + " to " + std::to_string(to);
            }
        }
        const int frame = course.timeline().currentFrame();
        if (!course.timeline().hasScript(frame)) {
            return "frame " + std::to_string(frame) + " has no script";
        }
        if (auto problem = checkHandlers(course)) {
            return problem;
        }
        for (const char* key : {"E1Right", "E1Wrong", "E1Skip"}) {
            const auto v = storeToInt(session_.store().get(key));
            if (v < 0 || (std::string(key) != "E1Wrong" && v > kQuestionsPerLesson)) {
                return std::string(key) + " is " + std::to_string(v);
            }
        }
        // A score file is read again only when something touched it since it was last
        // found sound, or while the app keeps writes in memory that reads see instead.
        const auto touched = changes_.take();
        const auto* directory = dynamic_cast<const DirectoryStorage*>(&session_.storage());
        const bool readAll = !touched || directory == nullptr || !directory->unsaved().empty();
        for (int n = 1; n <= kLessonCount; ++n) {
            const auto name = ProgressFiles::scoreFileName(lessonId(n));
            if (!readAll && touched->count(name) == 0) {
                continue;
            }
            const auto text = session_.storage().read(name);
            if (!text) {
                continue;
            }
            const auto counts = scoreCounts(*text);
            if (!counts || (*counts)[0] > kQuestionsPerLesson ||
                (*counts)[2] > kQuestionsPerLesson) {
                return name + " holds \"" + *text + "\"";
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> checkHandlers(CourseTimeline& course)
    {
        std::optional<std::string> problem;
        // Each control does one thing per event: a second handler there would be a set
        // left over from another screen.
        session_.root().forEach([&problem](DisplayObject& o) {
            const std::pair<const char*, std::size_t> lists[] = {
                {"click", o.click.size()},
                {"rollOver", o.rollOver.size()},
                {"rollOut", o.rollOut.size()},
                {"enterFrame", o.enterFrame.size()},
            };
            for (const auto& [event, count] : lists) {
                if (count > 1 && !problem) {
                    problem =
                        pathOf(o) + " has " + std::to_string(count) + " " + event + " handlers";
                }
            }
        });
        if (problem) {
            return problem;
        }
        const std::pair<const char*, const Timer*> timers[] = {
            {"timerSound", course.run().phrase.delay.get()},
            {"timerRepeatBtn", course.run().phrase.repeatLock.get()},
            {"timerSplash", course.screens().mainMenu.splashTimer()},
        };
        for (const auto& [name, timer] : timers) {
            if (timer != nullptr && timer->tick.size() > 1) {
                return std::string(name) + " has " + std::to_string(timer->tick.size()) +
                       " tick handlers";
            }
        }
        const std::pair<const char*, std::vector<std::string>> keyLists[] = {
            {"key down", session_.keys.keyDown.names()},
            {"key up", session_.keys.keyUp.names()},
            {"swipe", session_.gestures.swipe.names()},
        };
        for (const auto& [event, names] : keyLists) {
            if (std::set<std::string>(names.begin(), names.end()).size() != names.size()) {
                return std::string(event) + " carries a handler twice";
            }
        }
        if (session_.keys.keyUp.size() > 1 || session_.gestures.swipe.size() > 1) {
            return "more than one Menu key or swipe handler";
        }
        return std::nullopt;
    }

    HeadlessSession session_;
    DriveSession drive_;
    FolderChanges changes_;
    CourseTimeline* watched_ = nullptr;
    std::string lastCommand_;
    std::vector<std::pair<int, int>> jumps_;
};

// The monkey's next command, drawn from what the screen shows now.
class StreamMaker {
public:
    explicit StreamMaker(std::uint64_t seed) : rng_(seed), walker_(rng_, true) {}

    std::string next(HeadlessSession& session)
    {
        if (pending_.empty()) {
            pending_ = draw(session);
        }
        std::string command = pending_.front();
        pending_.erase(pending_.begin());
        return command;
    }

private:
    // Phases of plain chaos alternate with phases of a learner who keeps going, with a
    // little chaos mixed in, so that the streams reach the quizzes and the results too.
    std::vector<std::string> draw(HeadlessSession& session)
    {
        if (phaseLeft_ == 0) {
            guided_ = pick(0, 2) != 0;
            phaseLeft_ = static_cast<std::size_t>(pick(30, 400));
        }
        --phaseLeft_;
        if (guided_) {
            const int r = pick(0, 99);
            if (r < 85) {
                return walker_.next(session.course(), session.exited());
            }
            return chaos(session, pick(250, 999));
        }
        return chaos(session, pick(0, 999));
    }

    std::vector<std::string> chaos(HeadlessSession& session, int r)
    {
        if (r < 300) {
            std::vector<std::string> controls;
            session.root().forEach([&controls](DisplayObject& o) {
                if (!o.click.empty() && !o.name.empty() && visibleOnStage(o)) {
                    controls.push_back(pathOf(o));
                }
            });
            if (!controls.empty()) {
                return {"tap " + controls[static_cast<std::size_t>(
                                     pick(0, static_cast<int>(controls.size()) - 1))]};
            }
        }
        if (r < 600) {
            return walker_.next(session.course(), session.exited());
        }
        if (r < 700) {
            return {"tapat " + std::to_string(pick(-20, 500)) + " " +
                    std::to_string(pick(-20, 820))};
        }
        if (r < 760) {
            return {session.exited() ? "restart" : "key back"};
        }
        if (r < 800) {
            return {pick(0, 1) ? "key menu" : "key 95"};
        }
        if (r < 830) {
            const char* halves[] = {"keydown", "keyup"};
            const char* keys[] = {"back", "menu", "95", "13", "27", "-1", "2147483647"};
            return {std::string(halves[pick(0, 1)]) + " " + keys[pick(0, 6)]};
        }
        if (r < 845) {
            return {"key " + std::to_string(pick(0, 0x10ffff))};
        }
        if (r < 900) {
            const char* directions[] = {"left", "right", "up", "down"};
            return {std::string("swipe ") + directions[pick(0, 3)]};
        }
        if (r < 980) {
            const int waits[] = {0, 1, 16, 17, 100, 400, 799, 800, 1000, 1600, 2000, 3500};
            return {"wait " + std::to_string(waits[pick(0, 11)])};
        }
        if (r < 990) {
            return {"restart"};
        }
        const char* junk[] = {"",           "tap",          "tap no.such.thing", "wait -1",
                              "wait 1.5",   "key sideways", "swipe diagonal",    "tapat x 3",
                              "frobnicate", "state extra",  "tapat 1e999 0",     "\t \t"};
        return {junk[pick(0, 11)]};
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::mt19937_64 rng_;
    CourseWalker walker_;
    std::vector<std::string> pending_;
    bool guided_ = false;
    std::size_t phaseLeft_ = 0;
};

struct Failure {
    std::size_t step;
    std::string problem;
};

struct Replay {
    std::optional<Failure> failure;
    std::vector<std::string> commands; // as the drive protocol received them
};

// Replays a stream on a fresh data directory, up to the first step after which something
// is wrong.
Replay replay(const std::vector<std::string>& stream, std::uint64_t appSeed)
{
    TempDir dir;
    Monkey monkey(dir.path(), appSeed);
    Replay r;
    for (std::size_t i = 0; i < stream.size() && !r.failure; ++i) {
        if (auto problem = monkey.step(stream[i])) {
            r.failure = Failure{i, *problem};
        }
        r.commands.push_back(monkey.lastCommand());
    }
    return r;
}

// A problem without its numbers: "E1Right is 13" and "E1Right is 14" are one fault.
std::string kindOf(const std::string& problem)
{
    std::string kind;
    for (char c : problem) {
        if (c < '0' || c > '9') {
            kind += c;
        }
    }
    return kind;
}

// Removes ever smaller runs of steps while the stream still fails the same way, for as
// long as SU_MONKEY_SHRINK_SECONDS allows (60 unless set).
std::vector<std::string> shrink(std::vector<std::string> stream, std::uint64_t appSeed,
                                const std::string& problem)
{
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::seconds(envCount("SU_MONKEY_SHRINK_SECONDS", 60));
    const std::string kind = kindOf(problem);
    auto sameFailure = [&](const std::vector<std::string>& s) {
        const auto f = replay(s, appSeed).failure;
        return f && kindOf(f->problem) == kind;
    };
    for (std::size_t chunk = std::max<std::size_t>(stream.size() / 2, 1);;) {
        bool removed = false;
        for (std::size_t at = 0; at < stream.size();) {
            if (std::chrono::steady_clock::now() > until) {
                return stream;
            }
            auto candidate = stream;
            candidate.erase(candidate.begin() + static_cast<std::ptrdiff_t>(at),
                            candidate.begin() +
                                static_cast<std::ptrdiff_t>(std::min(at + chunk, stream.size())));
            if (!candidate.empty() && sameFailure(candidate)) {
                stream = std::move(candidate);
                removed = true;
            } else {
                at += chunk;
            }
        }
        if (chunk == 1 && !removed) {
            return stream;
        }
        chunk = std::max<std::size_t>(chunk / 2, 1);
    }
}

class MonkeyTest : public ::testing::TestWithParam<int> {};

TEST_P(MonkeyTest, EveryInvariantHoldsAfterEveryStep)
{
    const std::size_t steps = (envCount("SU_MONKEY_STEPS", 200000) + kShards - 1) / kShards;
    const std::uint64_t seed =
        runSeed("SU_MONKEY_SEED", kFixedSeed) * kShards + static_cast<unsigned>(GetParam());
    std::cout << "[ monkey ] shard " << GetParam() << ": SU_MONKEY_SEED=" << seed / kShards << "\n";
    const std::uint64_t appSeed = seed;

    TempDir dir;
    Monkey monkey(dir.path(), appSeed);
    StreamMaker maker(seed);
    std::vector<std::string> stream;
    stream.reserve(steps);
    std::map<int, std::size_t> screens;
    for (std::size_t i = 0; i < steps; ++i) {
        stream.push_back(maker.next(monkey.session()));
        const auto problem = monkey.step(stream.back());
        ++screens[static_cast<int>(screenOf(monkey.session().course().timeline().currentFrame()))];
        if (problem) {
            const auto shortest = replay(shrink(stream, appSeed, *problem), appSeed).commands;
            std::string listing;
            for (const auto& c : shortest) {
                listing += "  " + c + "\n";
            }
            FAIL() << "after step " << i << ": " << *problem
                   << "\nSU_MONKEY_SEED=" << seed / kShards << " (shard " << GetParam()
                   << "); on an empty data directory "
                   << "`spanish-unit1 --drive --seed " << appSeed << "` fails with these "
                   << shortest.size() << " commands:\n"
                   << listing;
        }
    }
    std::cout << "[ monkey ] shard " << GetParam() << ": " << steps << " steps held; steps ended on"
              << " the menu " << screens[static_cast<int>(Screen::menu)] << ", listen "
              << screens[static_cast<int>(Screen::listen)] << ", questions "
              << screens[static_cast<int>(Screen::question)] << ", reading "
              << screens[static_cast<int>(Screen::reading)] << ", results "
              << screens[static_cast<int>(Screen::results)] << "\n";
    // The least share of the steps that each kind of screen gets from the fixed streams,
    // with room to spare; a change that keeps the monkey from a screen fails here.
    const std::pair<Screen, double> leastShares[] = {{Screen::menu, 0.08},
                                                     {Screen::listen, 0.15},
                                                     {Screen::question, 0.25},
                                                     {Screen::reading, 0.08},
                                                     {Screen::results, 0.005}};
    for (const auto& [screen, least] : leastShares) {
        EXPECT_GE(static_cast<double>(screens[static_cast<int>(screen)]),
                  least * static_cast<double>(steps))
            << "too few steps ended on screen kind " << static_cast<int>(screen);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, MonkeyTest, ::testing::Range(0, kShards));

} // namespace
} // namespace su::test
