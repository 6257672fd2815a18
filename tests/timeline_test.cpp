// The timeline engine on small hand-made timelines: instance lifetimes across jumps,
// frame scripts, the play from frame 1, handler lists, timers, tweens and delayed calls.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/display.h"
#include "runtime/handlers.h"
#include "runtime/scheduler.h"
#include "runtime/timeline.h"

namespace su::test {
namespace {

// Puts the timeline engine through its paces with time under full control: the scheduler's clock
// moves only where a test calls runUntil or waitMs. The Timeline fixture owns one Scheduler and
// one DisplayTimeline built on it. Most tests add placements from span(), jump, and then read the
// stage by name, or read the logs that scripts and handlers write as they run. Timers, Tweens and
// DelayedCall extend that fixture, the HandlerList tests need no clock at all, and the IdleFrames
// tests make schedulers of their own. Times are in microseconds for the scheduler and in
// milliseconds for timers and waitMs.
constexpr TimeUs kMs = 1000;

// A button that stands on the frames first to last, both included. The place (10, 20) and size are
// the same for each, so a test can tell a freshly made instance by x 10 and y 20 after it has
// changed the old one.
Placement span(const std::string& name, int first, int last)
{
    Placement placement;
    placement.name = name;
    placement.type = NodeType::Button;
    placement.firstFrame = first;
    placement.lastFrame = last;
    placement.x = 10;
    placement.y = 20;
    placement.width = 50;
    placement.height = 30;
    return placement;
}

// Lists the root's direct children in the order it holds them, which the tests below take as the
// drawing order from back to front. Children of children are left out.
std::vector<std::string> stageNames(DisplayObject& root)
{
    std::vector<std::string> out;
    for (const auto& c : root.children()) {
        out.push_back(c->name);
    }
    return out;
}

class Timeline : public ::testing::Test {
protected:
    // Display frames run here even while no client wants them. Without this setting a scheduler
    // may pass over such frames, as the IdleFrames tests at the end show.
    Timeline() { sched.setAlwaysDisplayFrames(true); }

    // The pointer is borrowed from the stage and is null when no instance of that name stands
    // there. A jump that leaves the instance's span destroys it, so look it up again after each
    // jump.
    DisplayObject* at(const std::string& name) { return tl.root().find(name); }
    // A weak handle lets a test watch an instance without keeping it alive. For a name that is not
    // on the stage the handle is empty, and an empty handle also reports expired().
    std::weak_ptr<DisplayObject> handle(const std::string& name)
    {
        auto* o = at(name);
        return o != nullptr ? o->weak_from_this() : std::weak_ptr<DisplayObject>{};
    }
    void scriptLogging(int frame)
    {
        tl.addFrameScript(frame, [this, frame] { entered.push_back(frame); });
    }
    // Waits add up, as each starts from the current time: waitMs(400) and then waitMs(3000) leave
    // the clock 3400 ms further on.
    void waitMs(std::int64_t ms) { sched.runUntil(sched.now() + ms * kMs); }

    // Declared before tl, which is constructed on it. Members are destroyed in reverse, so the
    // timeline goes while its scheduler still exists.
    Scheduler sched;
    // Twenty frames, numbered from 1, so 0 and 21 are the nearest numbers outside.
    DisplayTimeline tl{sched, 20};
    std::vector<int> entered;
};

// ------------------------------------------------------------------ instance lifetimes

struct SpanCase {
    const char* what;
    int from;
    int to;
    bool sameObject; // the instance that stood on `from` is the one on `to`
    bool onTarget;   // an instance stands on `to` at all
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SpanCase. A failure then shows the case's name instead of its raw bytes.
void PrintTo(const SpanCase& c, std::ostream* os)
{
    *os << c.what;
}

class InstanceSpan : public Timeline, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(InstanceSpan, LivesExactlyWhileJumpsStayInsideItsSpan)
{
    const auto& c = GetParam();
    tl.addInstance(span("keeper", 3, 6));
    tl.gotoAndStop(c.from);
    auto before = handle("keeper");
    // Leaves marks that differ from the authored values, so that the old instance can be told from
    // a new one. When the jump starts outside the span, on frame 2 or 9, there is nothing to mark
    // and the handle above is empty.
    if (auto* o = at("keeper")) {
        o->visible = false;
        o->x = 99;
        o->click.add("keeperClick", [](MouseEvent&) {});
    }

    tl.gotoAndStop(c.to);

    auto* now = at("keeper");
    // Has to be an ASSERT: the lines below dereference the pointer wherever an instance is
    // expected, and must not be reached if it is missing.
    ASSERT_EQ(now != nullptr, c.onTarget);
    if (c.sameObject) {
        ASSERT_FALSE(before.expired());
        // Compares addresses, since a new instance of the same name would also be found by at().
        EXPECT_EQ(before.lock().get(), now);
        EXPECT_FALSE(now->visible);
        EXPECT_EQ(now->x, 99);
        EXPECT_TRUE(now->click.contains("keeperClick"));
        return;
    }
    // Also holds for the two jumps into the span, where no instance stood before and the handle
    // was empty from the start.
    EXPECT_TRUE(before.expired()) << "the instance of frame " << c.from << " outlived the jump";
    if (now != nullptr) {
        EXPECT_TRUE(now->visible);
        EXPECT_EQ(now->x, 10);
        EXPECT_EQ(now->y, 20);
        EXPECT_TRUE(now->click.empty());
    }
}

// The span is 3 to 6, so the cases touch both of its ends and the frames next to them: 6 to 3
// stays inside, while 6 to 7 and 3 to 2 leave by a single step. The names become part of the test
// names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Jumps, InstanceSpan,
                         ::testing::Values(SpanCase{"FirstToLastOfSpan", 3, 6, true, true},
                                           SpanCase{"LastToFirstOfSpan", 6, 3, true, true},
                                           SpanCase{"InsideSpan", 4, 5, true, true},
                                           SpanCase{"OutOfSpanForward", 6, 7, false, false},
                                           SpanCase{"OutOfSpanBackward", 3, 2, false, false},
                                           SpanCase{"IntoSpanFromBefore", 2, 3, false, true},
                                           SpanCase{"IntoSpanFromAfter", 9, 5, false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Timeline, DiscardedInstanceTakesItsHandlersWithItAndComesBackBare)
{
    tl.addInstance(span("button", 1, 4));
    tl.gotoAndStop(2);
    // The handler below holds a copy of this pointer. Once the test's own copy is reset, the
    // handler's is the only owner left, so tokenAlive expires exactly when the handler is
    // destroyed.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> tokenAlive = token;
    at("button")->click.add("buttonClick", [token](MouseEvent&) { ++*token; });
    at("button")->y = 300;
    token.reset();

    tl.gotoAndStop(5);
    EXPECT_EQ(at("button"), nullptr);
    EXPECT_TRUE(tokenAlive.expired()) << "the handler survived its control";

    // Frame 4 is inside the span 1 to 4 again, so a new button is made: no handlers, and y back at
    // 20 instead of the 300 set on the old one.
    tl.gotoAndStop(4);
    ASSERT_NE(at("button"), nullptr);
    EXPECT_TRUE(at("button")->click.empty());
    EXPECT_EQ(at("button")->y, 20);
}

TEST_F(Timeline, DrawingOrderFollowsTheAuthoredOrderWhateverTheOrderOfCreation)
{
    // The order of these five calls is the authored order. The spans are chosen so that instances
    // appear in a different order: "late" is first made on frame 5, when "middle" and "front"
    // already stand.
    tl.addInstance(span("back", 1, 10));
    tl.addInstance(span("late", 5, 10));
    tl.addInstance(span("middle", 1, 10));
    tl.addInstance(span("brief", 3, 4));
    tl.addInstance(span("front", 4, 10));

    tl.gotoAndStop(1);
    EXPECT_EQ(stageNames(tl.root()), (std::vector<std::string>{"back", "middle"}));
    tl.gotoAndStop(4);
    EXPECT_EQ(stageNames(tl.root()),
              (std::vector<std::string>{"back", "middle", "brief", "front"}));
    // "late" has to go in between "back" and "middle" rather than on top, and "brief", whose span
    // ended on 4, is gone.
    tl.gotoAndStop(5);
    EXPECT_EQ(stageNames(tl.root()), (std::vector<std::string>{"back", "late", "middle", "front"}));
    // A backward jump follows the same rule: "late" and "front" start after frame 3 and leave, and
    // "brief" is made anew in its old place.
    tl.gotoAndStop(3);
    EXPECT_EQ(stageNames(tl.root()), (std::vector<std::string>{"back", "middle", "brief"}));
}

TEST_F(Timeline, WhatTheLogicAddsToTheStageKeepsItsPlaceAmongTheAuthoredInstances)
{
    tl.addInstance(span("back", 1, 10));
    tl.addInstance(span("brief", 3, 4));
    tl.addInstance(span("front", 3, 10));
    tl.gotoAndStop(1);
    // Added while only "back" stands. The two instances made on frame 3 must go in below it, and
    // since it belongs to no span, the jumps leave it on the stage.
    tl.root().addChild(std::make_shared<DisplayObject>(NodeType::Clip, "overlay"));
    tl.gotoAndStop(3);
    EXPECT_EQ(stageNames(tl.root()),
              (std::vector<std::string>{"back", "brief", "front", "overlay"}));
    tl.gotoAndStop(5);
    EXPECT_EQ(stageNames(tl.root()), (std::vector<std::string>{"back", "front", "overlay"}));
}

TEST_F(Timeline, DeferredInstancesAreMadeWhenTheirFramesAreFirstEnteredOrPreviewed)
{
    int made = 0;
    tl.addInstance(span("back", 1, 20));
    // Returns a maker for addInstancesLater that counts its calls in made. The name and frames are
    // captured by value because the maker runs long after later() has returned; made is captured
    // by reference and must outlive the timeline's use of it.
    auto later = [&made](const std::string& name, int first, int last) {
        return [&made, name, first, last] {
            ++made;
            return std::vector<Placement>{span(name, first, last)};
        };
    };
    tl.addInstancesLater(5, 9, later("lesson2", 5, 9));
    tl.addInstancesLater(10, 14, later("lesson3", 10, 14));
    tl.addInstance(span("front", 1, 20));
    tl.gotoAndStop(1);
    EXPECT_EQ(made, 0);
    tl.gotoAndStop(6);
    EXPECT_EQ(made, 1);
    // Made later, they stand after everything authored before they were made.
    EXPECT_EQ(stageNames(tl.root()), (std::vector<std::string>{"back", "front", "lesson2"}));
    // Frame 1 is outside 5 to 9, so "lesson2" leaves the stage and comes back on 7. Its placements
    // are kept from the first time, and the maker is not called again.
    tl.gotoAndStop(1);
    tl.gotoAndStop(7);
    EXPECT_EQ(made, 1) << "made once only";
    // Frame 12 is in the span of "lesson3", so the preview makes its placements, which takes made
    // from 1 to 2. The result is a separate tree, and the stage stays on frame 7 with "lesson2".
    const auto screen = tl.preview(12);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(stageNames(*screen), (std::vector<std::string>{"back", "front", "lesson3"}));
    EXPECT_EQ(stageNames(tl.root()), (std::vector<std::string>{"back", "front", "lesson2"}))
        << "a preview leaves the stage as it is";
}

TEST_F(Timeline, JumpToTheCurrentFrameDoesNothing)
{
    tl.addInstance(span("button", 3, 3));
    scriptLogging(3);
    int delayed = 0;
    tl.gotoAndStop(3);
    auto before = handle("button");
    at("button")->x = 77;
    // Set before the two empty jumps, to show that they cancel nothing: a real jump away from
    // frame 3 would drop this call.
    tl.delayedCall(1000, "wait", [&delayed] { ++delayed; });

    tl.gotoAndStop(3);
    tl.jumpBy(0);

    EXPECT_EQ(entered, (std::vector<int>{3}));
    EXPECT_EQ(before.lock().get(), at("button"));
    EXPECT_EQ(at("button")->x, 77);
    waitMs(1000);
    EXPECT_EQ(delayed, 1) << "staying on a screen does not leave it";
}

TEST_F(Timeline, FrameScriptRunsOncePerEntryAsPartOfTheJump)
{
    tl.addInstance(span("nextButton", 1, 1));
    tl.addInstance(span("fresh", 4, 4));
    std::vector<std::string> log;
    tl.addFrameScript(4, [&] {
        log.push_back("script of " + std::to_string(tl.currentFrame()));
        // By the time a script runs, the jump has already changed the stage: the new frame's
        // instances are there and those of the old frame are gone.
        EXPECT_NE(at("fresh"), nullptr) << "the script runs on a frame that is not built";
        EXPECT_EQ(at("nextButton"), nullptr);
    });
    tl.gotoAndStop(1);
    // The jump goes from 1 to 4 and discards the very button whose handler is running. The script
    // of 4 logs first, because it runs inside jumpBy, and the handler then carries on to its
    // second line.
    at("nextButton")->click.add("nextButtonClick", [&](MouseEvent&) {
        tl.jumpBy(3);
        log.push_back("handler after its jump");
    });

    tap(*at("nextButton"));
    EXPECT_EQ(log, (std::vector<std::string>{"script of 4", "handler after its jump"}));

    // Two lines are logged so far. Going from 2 to 4 runs the script once more, and the second
    // jump to 4 is to the current frame and runs nothing, which makes three.
    tl.gotoAndStop(2);
    tl.gotoAndStop(4);
    tl.gotoAndStop(4);
    EXPECT_EQ(log.size(), 3U);
}

TEST_F(Timeline, JumpInsideAFrameScriptRunsTheNextScriptToo)
{
    scriptLogging(2);
    // Logs 5 before it jumps, so the order {5, 2} shows the inner jump's script running within the
    // outer one. The inner jump has the last word on where the timeline stands.
    tl.addFrameScript(5, [this] {
        entered.push_back(5);
        tl.gotoAndStop(2);
    });
    tl.gotoAndStop(5);
    EXPECT_EQ(entered, (std::vector<int>{5, 2}));
    EXPECT_EQ(tl.currentFrame(), 2);
}

TEST_F(Timeline, JumpOutsideTheTimelineOrToAnUnknownLabelStaysPut)
{
    scriptLogging(4);
    tl.gotoAndStop(4);
    // Starts the play so that the refused jumps have something to stop. Afterwards the frame is
    // still 4 and no script has run again, but the timeline no longer plays.
    tl.play();
    tl.gotoAndStop(0);
    tl.gotoAndStop(21);
    EXPECT_FALSE(tl.gotoAndStop("nowhere"));
    EXPECT_EQ(tl.currentFrame(), 4);
    EXPECT_FALSE(tl.playing());
    EXPECT_EQ(entered, (std::vector<int>{4}));
}

TEST_F(Timeline, PlaysFromOneToTwoAtTheNextDisplayFrameAndThenStandsStill)
{
    scriptLogging(1);
    // Stops the play on frame 2. The script on 3 is there only to show up in the log if the play
    // went on.
    tl.addFrameScript(2, [this] {
        entered.push_back(2);
        tl.stop();
    });
    scriptLogging(3);

    tl.start();
    EXPECT_EQ(tl.currentFrame(), 1);
    EXPECT_TRUE(tl.playing());
    EXPECT_EQ(entered, (std::vector<int>{1}));

    // The clock does not move, but what is due at this moment still runs, and the first display
    // frame is due at time 0.
    sched.runUntil(sched.now()); // the first display frame
    EXPECT_EQ(tl.currentFrame(), 2);
    EXPECT_FALSE(tl.playing());

    waitMs(2000);
    EXPECT_EQ(tl.currentFrame(), 2);
    EXPECT_EQ(entered, (std::vector<int>{1, 2}));
}

TEST_F(Timeline, StaysStoppedAfterEveryKindOfJump)
{
    tl.addLabel("later", 9);
    scriptLogging(1);
    tl.start();
    tl.gotoAndStop(5);
    waitMs(500);
    EXPECT_EQ(tl.currentFrame(), 5);

    // Each jump below starts from a playing timeline, since a stopped one would prove nothing. No
    // time passes between play() and the jump, so the offset counts from 5 and gives 7.
    tl.play();
    tl.jumpBy(2);
    waitMs(500);
    EXPECT_EQ(tl.currentFrame(), 7);

    tl.play();
    EXPECT_TRUE(tl.gotoAndStop("later"));
    waitMs(500);
    EXPECT_EQ(tl.currentFrame(), 9);
    EXPECT_FALSE(tl.playing());
}

TEST_F(Timeline, StopInTheFirstFramesScriptHoldsTheFirstFrame)
{
    // This stop() is called while start() is still at work, and must still hold when start()
    // returns.
    tl.addFrameScript(1, [this] { tl.stop(); });
    scriptLogging(2);
    tl.start();
    waitMs(500);
    EXPECT_EQ(tl.currentFrame(), 1);
    EXPECT_TRUE(entered.empty());
}

// ------------------------------------------------------------------------- handlers

struct Probe {
    int value = 0;
};

TEST(HandlerList, AddingANameTwiceKeepsTheFirstAndRemovingAnAbsentOneChangesNothing)
{
    HandlerList<Probe> list;
    std::vector<std::string> ran;
    // add() returns false for a name that is already in the list and keeps the handler it has, so
    // a caller who wants to replace one has to remove it first.
    EXPECT_TRUE(list.add("a", [&](Probe&) { ran.push_back("first a"); }));
    EXPECT_FALSE(list.add("a", [&](Probe&) { ran.push_back("second a"); }));
    EXPECT_TRUE(list.add("b", [&](Probe&) { ran.push_back("b"); }));
    EXPECT_FALSE(list.remove("absent"));

    Probe p;
    list.dispatch(p);
    EXPECT_EQ(ran, (std::vector<std::string>{"first a", "b"}));
    EXPECT_EQ(list.names(), (std::vector<std::string>{"a", "b"}));
}

TEST(HandlerList, RunsInOrderOfAdditionAndAReAddedOneGoesLast)
{
    HandlerList<Probe> list;
    std::string ran;
    for (const char* n : {"a", "b", "c"}) {
        list.add(n, [&ran, n](Probe&) { ran += n; });
    }
    Probe p;
    list.dispatch(p);
    EXPECT_EQ(ran, "abc");

    // Removing and adding again gives up the old place: "abc" becomes "acb".
    list.remove("b");
    list.add("b", [&ran](Probe&) { ran += "b"; });
    ran.clear();
    list.dispatch(p);
    EXPECT_EQ(ran, "acb");
}

TEST(HandlerList, EveryHandlerRegisteredWhenTheEventBeganRuns)
{
    HandlerList<Probe> list;
    std::string ran;
    // The first dispatch works on the handlers as they were when it began: "victim" still runs
    // although "killer" has removed it, and "newcomer" has to wait, which gives "skv". The second
    // sees the changed list and gives "kn"; adding "newcomer" again there is refused as a
    // duplicate.
    list.add("self", [&](Probe&) {
        ran += "s";
        list.remove("self");
    });
    list.add("killer", [&](Probe&) {
        ran += "k";
        list.remove("victim");
        list.add("newcomer", [&](Probe&) { ran += "n"; });
    });
    list.add("victim", [&](Probe&) { ran += "v"; });

    Probe p;
    list.dispatch(p);
    EXPECT_EQ(ran, "skv");
    EXPECT_EQ(list.names(), (std::vector<std::string>{"killer", "newcomer"}));

    ran.clear();
    list.dispatch(p);
    EXPECT_EQ(ran, "kn");
}

TEST_F(Timeline, HandlerThatJumpsAwayAndDiscardsItsOwnControlLetsTheOthersRun)
{
    tl.addInstance(span("answerButton", 1, 1));
    scriptLogging(2);
    tl.gotoAndStop(1);
    auto control = handle("answerButton");
    std::vector<std::string> ran;
    auto* button = at("answerButton");
    // The jump takes the button off the stage while it is being tapped, yet the handler then reads
    // the name through currentTarget. So tap() has to keep the control alive until all handlers
    // have run, and the handle may expire only after it returns.
    button->click.add("jumpAway", [&](MouseEvent& e) {
        tl.gotoAndStop(2);
        ran.push_back("jumpAway on " + e.currentTarget->name);
    });
    button->click.add("afterward", [&](MouseEvent&) { ran.push_back("afterward"); });

    tap(*button);

    EXPECT_EQ(ran, (std::vector<std::string>{"jumpAway on answerButton", "afterward"}));
    EXPECT_TRUE(control.expired());
    EXPECT_EQ(entered, (std::vector<int>{2}));
}

TEST_F(Timeline, DirectDispatchSurvivesTheLossOfTheListsOwner)
{
    tl.addInstance(span("answerButton", 1, 1));
    tl.gotoAndStop(1);
    int ran = 0;
    auto* button = at("answerButton");
    button->click.add("jumpAway", [&](MouseEvent&) { tl.gotoAndStop(2); });
    button->click.add("afterward", [&](MouseEvent&) { ++ran; });
    MouseEvent e{button, button};
    // Unlike the test above, nothing here holds the button but the stage, so the first handler's
    // jump destroys the button and the list being dispatched. Handlers that run after that must
    // not follow the pointers in e, and the button pointer is not used again either.
    button->click.dispatch(e);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(at("answerButton"), nullptr);
}

// --------------------------------------------------------------------------- timers

class Timers : public Timeline {
protected:
    // Writes each tick as the timer's name and the clock in milliseconds, such as "t@1000", so one
    // list shows both the order and the times of several timers.
    void logTicks(Timer& t, const std::string& name)
    {
        t.tick.add(name + "Tick", [this, name](TimerEvent&) {
            ticks.push_back(name + "@" + std::to_string(sched.nowMs()));
        });
    }
    std::vector<std::string> ticks;
};

TEST_F(Timers, StartOnARunningTimerKeepsItsSchedule)
{
    Timer t(sched, 1000);
    logTicks(t, "t");
    t.start();
    waitMs(600);
    // The second start comes at 600 ms and is ignored. Had it begun the delay again, the tick
    // would fall at 1600 and the log would be empty when the clock stops at 1100.
    t.start();
    waitMs(500);
    EXPECT_EQ(ticks, (std::vector<std::string>{"t@1000"}));
}

TEST_F(Timers, StopThenStartBeginsAFreshDelay)
{
    Timer t(sched, 1000);
    logTicks(t, "t");
    t.start();
    waitMs(600);
    t.stop();
    waitMs(100);
    EXPECT_FALSE(t.running());
    // Stopped at 600 and started again at 700, the timer waits its full 1000 ms and ticks at 1700.
    // The 400 ms left over from the first run are not carried on, which would have given 1100.
    t.start();
    waitMs(1500);
    EXPECT_EQ(ticks, (std::vector<std::string>{"t@1700"}));
}

TEST_F(Timers, RepeatsEveryDelayOrAFixedNumberOfTimes)
{
    Timer endless(sched, 300);
    // The third argument limits the ticks: after 250 and 500 ms this timer stops by itself.
    // Without it a timer goes on until it is stopped.
    Timer twice(sched, 250, 2);
    logTicks(endless, "e");
    logTicks(twice, "w");
    endless.start();
    twice.start();
    waitMs(1000);
    EXPECT_EQ(ticks, (std::vector<std::string>{"w@250", "e@300", "w@500", "e@600", "e@900"}));
    EXPECT_TRUE(endless.running());
    EXPECT_FALSE(twice.running());
    EXPECT_EQ(twice.currentCount(), 2);
}

TEST_F(Timers, TimersDueTogetherTickInTheOrderTheyWereStarted)
{
    // Made in the reverse of the order in which they start, so that only the start
    // order can put them right.
    Timer third(sched, 500);
    Timer second(sched, 900);
    Timer first(sched, 1000);
    logTicks(first, "first");
    logTicks(second, "second");
    logTicks(third, "third");
    // All three fall due at 1000 ms: 0 + 1000, 100 + 900 and 500 + 500.
    first.start();
    waitMs(100);
    second.start();
    waitMs(400);
    third.start();
    waitMs(600);
    EXPECT_EQ(ticks, (std::vector<std::string>{"first@1000", "second@1000", "third@1000"}));
}

TEST_F(Timers, TickComesBeforeTheDisplayFrameDueWithIt)
{
    struct FrameLog : DisplayFrameClient {
        void onDisplayFrame() override { seen(); }
        [[nodiscard]] bool wantsDisplayFrames() const override { return true; }
        std::function<void()> seen;
    } frames;
    frames.seen = [this] { ticks.push_back("frame@" + std::to_string(sched.nowMs())); };
    sched.addDisplayFrameClient(&frames);
    Timer t(sched, 50, 1); // the fourth display frame falls on 50 ms as well
    logTicks(t, "t");
    t.start();
    waitMs(55);
    // The client is a local that goes away before the fixture's scheduler does, so it must be
    // taken off the list first.
    sched.removeDisplayFrameClient(&frames);
    EXPECT_EQ(ticks,
              (std::vector<std::string>{"frame@0", "frame@16", "frame@33", "t@50", "frame@50"}));
}

TEST_F(Timers, TimerDestroyedInItsOwnTickEndsCleanly)
{
    auto doomed = std::make_unique<Timer>(sched, 200);
    Timer other(sched, 300);
    logTicks(other, "other");
    int ranAfter = 0;
    // The timer is destroyed while it is calling its handlers. The next handler must still run
    // once, no further tick may come at 400 ms, and the other timer must keep its schedule.
    doomed->tick.add("destroyMe", [&](TimerEvent&) { doomed.reset(); });
    doomed->tick.add("stillRuns", [&](TimerEvent&) { ++ranAfter; });
    doomed->start();
    other.start();
    waitMs(1000);
    EXPECT_FALSE(doomed);
    EXPECT_EQ(ranAfter, 1);
    EXPECT_EQ(ticks, (std::vector<std::string>{"other@300", "other@600", "other@900"}));
}

// --------------------------------------------------------------------------- tweens

class Tweens : public Timeline {
protected:
    // Only the stage keeps the clip alive once this constructor ends, as target is a weak pointer.
    // The default initialiser has already made the stage by the time this body runs.
    Tweens()
    {
        auto clip = std::make_shared<DisplayObject>(NodeType::Clip, "splashScreen1");
        target = clip;
        stage->addChild(clip);
    }
    std::shared_ptr<DisplayObject> stage = std::make_shared<DisplayObject>(NodeType::Clip, "");
    std::weak_ptr<DisplayObject> target;
};

TEST_F(Tweens, FadesLinearlyOverItsSecondsAndEndsOnce)
{
    waitMs(100);
    AlphaTween fade(sched, target, 1.0, 0.0, 1.0);
    int finished = 0;
    fade.motionFinish.add("fadeFinished", [&](TweenEvent&) { ++finished; });
    EXPECT_EQ(target.lock()->alpha, 1.0);

    // The fade starts at 100 ms, so 350 ms is a quarter of the way and alpha is 0.75. Alpha
    // changes on display frames only: at 1099 ms it still has the value of the frame at 1083.3 ms,
    // 983.3 ms into the fade, which leaves 1/60.
    for (const auto& [atMs, alpha] : std::vector<std::pair<int, double>>{
             {350, 0.75}, {600, 0.5}, {850, 0.25}, {1099, 0.0 + 1.0 / 60}}) {
        sched.runUntil(atMs * kMs);
        EXPECT_NEAR(target.lock()->alpha, alpha, 1e-3) << "at " << atMs << " ms";
        EXPECT_EQ(finished, 0);
    }
    sched.runUntil(1100 * kMs);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(target.lock()->alpha, 0.0);
    waitMs(2000);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(fade.running());
}

TEST_F(Tweens, EndsSilentlyWhenItsTargetLeavesTheStage)
{
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "target destroyed" : "target taken off the stage");
        auto clip = std::make_shared<DisplayObject>(NodeType::Clip, "fading");
        stage->addChild(clip);
        AlphaTween fade(sched, clip, 0.0, 1.0, 1.0);
        int finished = 0;
        fade.motionFinish.add("fadeFinished", [&](TweenEvent&) { ++finished; });
        waitMs(500);
        stage->removeChild(clip.get());
        // Half way through the fade, alpha is kept here to show that the tween no longer touches a
        // clip that is off the stage, even when the clip itself lives on.
        const double left = clip->alpha;
        if (destroyed) {
            clip.reset();
        }
        waitMs(2000);
        EXPECT_EQ(finished, 0);
        EXPECT_FALSE(fade.running());
        if (!destroyed) {
            EXPECT_EQ(clip->alpha, left);
        }
    }
}

// -------------------------------------------------------------------- delayed calls

struct LeaveCase {
    const char* what;
    // A plain function pointer is enough, because the lambdas in the cases capture nothing and
    // convert to it.
    void (*leave)(DisplayTimeline&);
};

void PrintTo(const LeaveCase& c, std::ostream* os)
{
    *os << c.what;
}

class DelayedCall : public Timeline, public ::testing::WithParamInterface<LeaveCase> {
protected:
    DelayedCall()
    {
        tl.addLabel("promoMsg", 15);
        for (int f : {2, 5, 10, 15}) {
            scriptLogging(f);
        }
    }
};

TEST_P(DelayedCall, IsCancelledByAnyJumpThatLeavesItsScreen)
{
    tl.gotoAndStop(5);
    int acted = 0;
    tl.delayedCall(1000, "answerWaitEnded", [&] {
        ++acted;
        tl.jumpBy(5);
    });
    waitMs(400);
    // Leaves at 400 ms, before the call is due. In the case that goes away and comes back, the
    // timeline stands on 5 again at 1000 ms, so it is not enough to compare frame numbers when the
    // call falls due: leaving must cancel it.
    GetParam().leave(tl);
    waitMs(3000);
    EXPECT_EQ(acted, 0);
    EXPECT_EQ(tl.pendingDelayedJumps(), 0U);
    EXPECT_NE(tl.currentFrame(), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, DelayedCall,
    ::testing::Values(LeaveCase{"ToAFrame", [](DisplayTimeline& t) { t.gotoAndStop(2); }},
                      LeaveCase{"ToALabel", [](DisplayTimeline& t) { t.gotoAndStop("promoMsg"); }},
                      LeaveCase{"ByAnOffset", [](DisplayTimeline& t) { t.jumpBy(10); }},
                      LeaveCase{"AwayAndBackAgain",
                                [](DisplayTimeline& t) {
                                    t.gotoAndStop(2);
                                    t.gotoAndStop(5);
                                }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Timeline, DelayedJumpActsOnceAtItsDelayAndOnlyTheFirstOfTwoTakesEffect)
{
    for (int f : {5, 10, 15}) {
        scriptLogging(f);
    }
    tl.gotoAndStop(5);
    tl.delayedCall(1000, "firstWait", [this] { tl.jumpBy(5); });
    waitMs(300);
    tl.delayedCall(1000, "secondWait", [this] { tl.jumpBy(5); });
    // Brings the clock to 999 ms, one short of the first call. At 1000 ms that call jumps to 10
    // and so leaves the screen that the second, due at 1300 ms, was waiting on; otherwise the
    // timeline would end on 15.
    waitMs(699);
    EXPECT_EQ(tl.currentFrame(), 5);
    waitMs(1);
    EXPECT_EQ(tl.currentFrame(), 10);
    waitMs(3000);
    EXPECT_EQ(tl.currentFrame(), 10);
    EXPECT_EQ(entered, (std::vector<int>{5, 10}));
}

} // namespace
} // namespace su::test

namespace su {
namespace {

// A display-frame client that takes part only while it is asked to.
class CountingClient : public DisplayFrameClient {
public:
    void onDisplayFrame() override { ++frames; }
    // The tests change wanted without telling the scheduler, which has to find out by asking here.
    [[nodiscard]] bool wantsDisplayFrames() const override { return wanted; }
    int frames = 0;
    bool wanted = false;
};

TEST(IdleFrames, ALongWaitPassesOverFramesNobodyNeedsButKeepsTimersAndNeededFrames)
{
    Scheduler scheduler(60);
    CountingClient client;
    scheduler.addDisplayFrameClient(&client);
    Timer start(scheduler, 1'000'000, 1); // a million seconds in
    Timer stop(scheduler, 1'000'500, 1);
    std::vector<std::int64_t> ticks;
    start.tick.add("start", [&](TimerEvent&) {
        ticks.push_back(scheduler.nowMs());
        client.wanted = true;
    });
    stop.tick.add("stop", [&](TimerEvent&) {
        ticks.push_back(scheduler.nowMs());
        client.wanted = false;
    });
    start.start();
    stop.start();

    // At 60 frames a second this wait would hold 120 million frames, so it ends soon only if
    // unneeded ones are skipped. The braces make the product a TimeUs, as 2,000,000,000,000 does
    // not fit a 32-bit int.
    scheduler.runUntil(TimeUs{2'000'000} * 1'000'000); // a wait of about 23 days

    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1'000'000, 1'000'500}));
    // Only the half second in which the client took part ran frames for it: 30 at 60 fps.
    EXPECT_EQ(client.frames, 30);
    EXPECT_EQ(scheduler.nowMs(), 2'000'000'000);
    scheduler.removeDisplayFrameClient(&client);
}

// The window brings the clock on at every event. Frames asked for while they rest must
// resume one interval after the ask, however close together those steps come.
TEST(IdleFrames, FramesAskedForAgainResumeOnTimeUnderStepsCloserThanAFrame)
{
    for (const bool always : {false, true}) {
        SCOPED_TRACE(always ? "frames always" : "frames only when wanted");
        Scheduler scheduler(60); // a frame every 16.7 ms
        scheduler.setAlwaysDisplayFrames(always);
        CountingClient client;
        scheduler.addDisplayFrameClient(&client);
        // The client must get no frames in this stretch in either mode. With frames always on,
        // counting them here would add about six and push the total past the tolerance below.
        scheduler.runUntil(100 * 1000); // frames rest: nothing wants them
        client.wanted = true;
        // A hundred steps, each shorter than the 16.7 ms between frames. If every step began the
        // interval afresh, no frame would ever fall due.
        for (TimeUs t = 105; t <= 600; t += 5) { // a step every 5 ms, as under a busy pointer
            scheduler.runUntil(t * 1000);
        }
        // Half a second of frames at 60 fps from the ask, give or take the one in progress.
        EXPECT_NEAR(client.frames, 30, 1);
        scheduler.removeDisplayFrameClient(&client);
    }
}

} // namespace
} // namespace su
