// Keyboard use: which controls Tab reaches and in what order, what Enter, Space and the
// arrows do, when the focus is dropped, and a whole lesson played from the keyboard.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "backends/sdl/focus.h"
#include "backends/sdl/input_mapper.h"
#include "content/catalogue.h"
#include "course/phrase_player.h"
#include "course_fixture.h"
#include "lesson/picture_quiz.h"
#include "lesson/reading_quiz.h"
#include "platform/calendar.h"

namespace su::test {
namespace {

// Value-initialising the event leaves each field that is not set here at zero. The scancode is
// derived from the key symbol, so the two agree. A nonzero repeat marks the event as coming from a
// key held down, which the held-Tab test relies on.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

// Makes the text event that SDL sends beside a key press that types something. The copy is bounded
// by the event's own fixed buffer and is always terminated, so longer text is cut short rather
// than overrunning it.
SDL_Event typedText(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

TEST(FocusKeys, TabEnterSpaceAndTheArrowsAreFocusKeysWithoutShortcutModifiers)
{
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        FocusKey key;
    };
    // Lock keys must not get in the way: Tab with right Shift and Num Lock is still Previous, and
    // keypad Enter with Num Lock is still Activate. Ctrl, Alt and the GUI key turn even a focus
    // key into None, which leaves those combinations to shortcuts.
    const std::vector<Case> cases{
        {SDLK_TAB, 0, FocusKey::Next},
        {SDLK_TAB, KMOD_LSHIFT, FocusKey::Previous},
        {SDLK_TAB, KMOD_RSHIFT | KMOD_NUM, FocusKey::Previous},
        {SDLK_RETURN, 0, FocusKey::Activate},
        {SDLK_KP_ENTER, KMOD_NUM, FocusKey::Activate},
        {SDLK_SPACE, 0, FocusKey::Press},
        {SDLK_RIGHT, 0, FocusKey::SwipeToNext},
        {SDLK_LEFT, 0, FocusKey::SwipeToPrevious},
        {SDLK_UP, 0, FocusKey::Up},
        {SDLK_DOWN, KMOD_NUM, FocusKey::Down},
        {SDLK_ESCAPE, 0, FocusKey::CloseBox},
        {SDLK_ESCAPE, KMOD_LCTRL, FocusKey::None},
        {SDLK_BACKSPACE, 0, FocusKey::None},
        {SDLK_TAB, KMOD_LALT, FocusKey::None},
        {SDLK_SPACE, KMOD_LCTRL, FocusKey::None},
        {SDLK_RIGHT, KMOD_LGUI, FocusKey::None},
        {SDLK_a, 0, FocusKey::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(focusKeyFor(c.sym, c.mod), c.key) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    }
}

// A stage of made-up controls, added in an order unlike their places on the stage.
class FocusOrderTest : public ::testing::Test {
protected:
    // Coordinates are relative to the parent, so a child at 10, 10 in a panel at 0, 300 lies at
    // 10, 310 on the stage. Buttons alone get a click handler, which appends the button's name to
    // taps_; it copies the name but holds the fixture by pointer. Other types that need a click
    // must add one themselves.
    std::shared_ptr<DisplayObject> add(DisplayObject& parent, NodeType type,
                                       const std::string& name, double x, double y, double w,
                                       double h)
    {
        auto node = std::make_shared<DisplayObject>(type, name);
        node->x = x;
        node->y = y;
        node->width = w;
        node->height = h;
        if (type == NodeType::Button) {
            node->click.add("count", [this, name](MouseEvent&) { taps_.push_back(name); });
        }
        parent.addChild(node);
        return node;
    }
    // A fixed size of 100 by 60 keeps the layouts easy to work out: a button at 10, 10 ends at
    // 110, 70, so the next one in its row can start at 120 without covering it.
    std::shared_ptr<DisplayObject> button(const std::string& name, double x, double y)
    {
        return add(*root_, NodeType::Button, name, x, y, 100, 60);
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (auto* c : focusOrder(*root_)) {
            out.push_back(c->name);
        }
        return out;
    }

    // The tests tell three answers apart: true when the key did something, false when it was taken
    // but did nothing, as with a held Enter, and nullopt when the focus has no use for it and the
    // app may have it.
    std::optional<bool> press(FocusKey key, bool repeat = false)
    {
        return focus_.handle(key, repeat, *root_, gestures_);
    }
    std::string focusedName()
    {
        auto* c = focus_.current(*root_);
        return c != nullptr ? c->name : "<none>";
    }

    std::shared_ptr<DisplayObject> root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
    Gestures gestures_;
    KeyboardFocus focus_;
    std::vector<std::string> taps_;
};

TEST_F(FocusOrderTest, ReadsTopToBottomThenLeftToRightAcrossRowsOutOfLine)
{
    // The buttons are added out of order so that child order cannot give the expected result. By
    // height the rows are 16 and 20, then 300, then 700; within the last, skip at x 20 comes
    // before next at x 300, though next was added first.
    button("next", 300, 700);
    button("home", 16, 16);
    button("right", 250, 300);
    button("info", 400, 20); // a few points lower than home: still the same row
    button("left", 30, 300);
    button("skip", 20, 700);
    EXPECT_EQ(names(), (std::vector<std::string>{"home", "info", "left", "right", "skip", "next"}));
}

TEST_F(FocusOrderTest, LeavesOutWhatATapCannotReach)
{
    // Each control left out fails for one reason, and none of them overlap, so covering cannot be
    // the cause. The stage is 480 wide, which puts x 500 outside it. A hidden or fully transparent
    // parent takes its children out too, while a plain visible clip such as tile passes its
    // checkbox through without being listed itself.
    button("shown", 10, 10);
    button("hidden", 120, 10)->visible = false;
    button("clear", 230, 10)->alpha = 0;
    button("offStage", 500, 10);
    button("flat", 10, 100)->height = 0;
    auto text = add(*root_, NodeType::Text, "caption", 10, 200, 200, 40);
    auto hiddenClip = add(*root_, NodeType::Clip, "panel", 0, 300, 480, 200);
    hiddenClip->visible = false;
    add(*hiddenClip, NodeType::Button, "inHiddenPanel", 10, 10, 100, 60);
    auto fadedClip = add(*root_, NodeType::Clip, "faded", 0, 500, 480, 200);
    fadedClip->alpha = 0;
    add(*fadedClip, NodeType::Button, "inFadedPanel", 10, 10, 100, 60);
    auto tile = add(*root_, NodeType::Clip, "tile", 0, 700, 480, 100);
    add(*tile, NodeType::Checkbox, "inTile", 10, 10, 200, 40);
    EXPECT_EQ(names(), (std::vector<std::string>{"shown", "inTile"}));
}

TEST_F(FocusOrderTest, AnOpenOverlayLeavesOnlyItsOwnControls)
{
    button("home", 16, 16);
    button("next", 300, 700);
    auto overlay = add(*root_, NodeType::Clip, "infoMessage1", 0, 0, 480, 800);
    auto back = add(*overlay, NodeType::Clip, "msgBackLayer", 0, 0, 480, 800);
    // A clip is not a control by type; the click handler is what makes this one reachable. The
    // checkbox needs none. The layer's centre, at 240, 400, is clear of the checkbox at 40, 600,
    // so neither hides the other.
    back->click.add("close", [](MouseEvent&) {});
    add(*overlay, NodeType::Checkbox, "hideMsgCheckbox", 40, 600, 300, 40);
    EXPECT_EQ(names(), (std::vector<std::string>{"msgBackLayer", "hideMsgCheckbox"}));
    overlay->visible = false;
    EXPECT_EQ(names(), (std::vector<std::string>{"home", "next"}));
}

TEST_F(FocusOrderTest, AnOpenSheetKeepsTheFocusToItsControlsAndNeverOnItsBackdrop)
{
    button("home", 16, 16);
    button("tile", 20, 120);
    auto sheet = add(*root_, NodeType::Clip, "sheet", 20, 552, 440, 216);
    // The offsets undo the sheet's own position: 20 - 20 and 552 - 552 put the backdrop at the
    // stage's corner, where 480 by 800 covers everything behind the sheet. It is a clickable
    // button, so without the backdrop flag it would count as one of the sheet's controls.
    auto backdrop = add(*sheet, NodeType::Button, "backdrop", -20, -552, 480, 800);
    auto look = std::make_shared<Look>();
    look->backdrop = true;
    backdrop->look = look;
    add(*sheet, NodeType::Button, "about", 30, 66, 380, 72);
    add(*sheet, NodeType::Button, "close", 30, 140, 380, 60);
    EXPECT_EQ(names(), (std::vector<std::string>{"about", "close"}));
    sheet->visible = false;
    EXPECT_EQ(names(), (std::vector<std::string>{"home", "tile"}));
}

TEST_F(FocusOrderTest, OverlappingControlsPutTheTopmostFirst)
{
    // Both buttons share the corner 10, 10, so their top left corners cannot decide the order. The
    // one added later lies over the other and is expected first.
    add(*root_, NodeType::Button, "below", 10, 10, 200, 100);
    add(*root_, NodeType::Button, "above", 10, 10, 100, 100); // its centre is on it alone
    EXPECT_EQ(names(), (std::vector<std::string>{"above", "below"}));
}

TEST_F(FocusOrderTest, TabWrapsBothWaysAndShiftTabStartsAtTheEnd)
{
    button("a", 10, 10);
    button("b", 200, 10);
    button("c", 10, 200);
    EXPECT_EQ(focusedName(), "<none>");
    std::vector<std::string> seen;
    // Four steps over three controls, so the last one has to wrap from c to a. The step back from
    // a then wraps the other way, to c.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(press(FocusKey::Next), true);
        seen.push_back(focusedName());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "a"}));
    EXPECT_EQ(press(FocusKey::Previous), true);
    EXPECT_EQ(focusedName(), "c");
    // With the focus dropped, a first Previous does not step back from anywhere: it only puts the
    // focus on a. The second one moves, and wraps to c.
    focus_.clear();
    press(FocusKey::Previous);
    EXPECT_EQ(focusedName(), "a") << "the first key finds where the screen starts";
    press(FocusKey::Previous);
    EXPECT_EQ(focusedName(), "c");
}

TEST_F(FocusOrderTest, EnterFirstShowsTheFocusThenTapsAndSpaceIsTheAppsKeyWithNothingFocused)
{
    // An empty stage gives Enter nothing to focus, so the key is passed on. Once there is a
    // button, the first Enter only shows the focus and the second taps. Space never shows the
    // focus: unfocused it goes to the app, focused it taps. That makes two taps in all, one from
    // Enter and one from Space, with the held Enter adding none.
    EXPECT_EQ(press(FocusKey::Activate), std::nullopt) << "nothing to focus";
    button("a", 10, 10);
    EXPECT_EQ(press(FocusKey::Press), std::nullopt);
    EXPECT_EQ(focusedName(), "<none>");
    EXPECT_EQ(press(FocusKey::Activate), true);
    EXPECT_EQ(focusedName(), "a");
    EXPECT_TRUE(taps_.empty());
    EXPECT_EQ(press(FocusKey::Activate), true);
    EXPECT_EQ(press(FocusKey::Activate, true), false) << "a held key taps once";
    EXPECT_EQ(press(FocusKey::Press), true);
    EXPECT_EQ(taps_, (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(press(FocusKey::None), std::nullopt);
}

TEST_F(FocusOrderTest, TheFocusStartsOnTheMainActionAndExitIsReadLast)
{
    // The field is a pointer to a member of Look, so one helper can set either flag. Each button
    // gets a Look of its own; a shared one would mark them all.
    auto mark = [](const std::shared_ptr<DisplayObject>& b, auto field) {
        auto look = std::make_shared<Look>();
        (*look).*field = true;
        b->look = look;
    };
    // By position exit would be read first, since it is highest on the stage, and focusLast moves
    // it to the end. The mainAction flag leaves the reading order alone: start stays between tile
    // and glossary and only becomes the place where the focus begins.
    mark(button("exit", 370, 10), &Look::focusLast);
    button("tile", 10, 100);
    mark(button("start", 10, 600), &Look::mainAction);
    button("glossary", 10, 700);
    EXPECT_EQ(names(), (std::vector<std::string>{"tile", "start", "glossary", "exit"}));
    EXPECT_EQ(startingFocus(*root_)->name, "start");
    press(FocusKey::Next);
    EXPECT_EQ(focusedName(), "start") << "the first Tab";
    press(FocusKey::Next);
    press(FocusKey::Next);
    EXPECT_EQ(focusedName(), "exit");
    // A new screen, once the keyboard is in use, starts on its main action too.
    root_->addChild(std::make_shared<DisplayObject>(NodeType::Text, "newScreensTitle"));
    EXPECT_EQ(focusedName(), "start");
    // Pointing ends keyboard use: the next screen starts with no focus.
    focus_.clear();
    root_->addChild(std::make_shared<DisplayObject>(NodeType::Text, "anotherTitle"));
    EXPECT_EQ(focusedName(), "<none>");
}

TEST_F(FocusOrderTest, EscapeTapsWhatClosesTheTopmostBoxAndIsBackWithNone)
{
    button("home", 16, 16);
    EXPECT_EQ(boxCloser(*root_), nullptr);
    EXPECT_EQ(press(FocusKey::CloseBox), std::nullopt) << "Back, as before";
    // Each box is a clip over the whole stage with a button inside that is marked as its closer.
    // That button only records its tap and hides nothing, so the test has to hide the clip itself,
    // which is why the clip is returned.
    auto box = [this](const std::string& name) {
        auto clip = add(*root_, NodeType::Clip, name, 0, 0, 480, 800);
        auto closer = add(*clip, NodeType::Button, name + "Close", 0, 0, 480, 800);
        auto look = std::make_shared<Look>();
        look->closesBox = true;
        closer->look = look;
        return clip;
    };
    auto below = box("below");
    auto above = box("above");
    EXPECT_EQ(press(FocusKey::CloseBox), true);
    EXPECT_EQ(press(FocusKey::CloseBox, true), false) << "a held key closes one box";
    // Hiding the upper box makes the lower one topmost, so its closer is the one found next. It is
    // found but not pressed, and the held key above did nothing, which leaves a single tap in the
    // record.
    above->visible = false;
    EXPECT_EQ(boxCloser(*root_)->name, "belowClose");
    below->visible = false;
    EXPECT_EQ(boxCloser(*root_), nullptr);
    EXPECT_EQ(taps_, std::vector<std::string>{"aboveClose"});
}

TEST_F(FocusOrderTest, ArrowsMoveBesideAndGoRoundAmongAnswers)
{
    // The answers form a grid of 200 by 200 squares with a gap of 20: columns at x 30 and 250,
    // rows at y 172 and 392. Being marked as main actions is what makes them answers to the arrow
    // keys.
    auto answer = [this](const std::string& name, double x, double y) {
        auto b = add(*root_, NodeType::Button, name, x, y, 200, 200);
        auto look = std::make_shared<Look>();
        look->mainAction = true;
        b->look = look;
        return b;
    };
    button("home", 16, 16);
    answer("a1", 30, 172);
    answer("a2", 250, 172);
    answer("a3", 30, 392);
    answer("a4", 250, 392);
    button("skip", 356, 652);
    // Finds the control by name anywhere in the tree and asks where an arrow would lead; y grows
    // downwards, so 0, -1 is up. The name must exist, because the result of the search is
    // dereferenced without a check.
    auto from = [this](const std::string& name, double dx, double dy) {
        DisplayObject* at = nullptr;
        root_->forEach([&](DisplayObject& n) {
            if (n.name == name) {
                at = &n;
            }
        });
        DisplayObject* to = focusBeside(*root_, *at, dx, dy);
        return to != nullptr ? to->name : "<stays>";
    };
    // Going round keeps the arrows among the answers even when another control lies that way: home
    // is above a1, yet up from a1 gives a3, and skip is below a4, yet down from a4 gives a2. The
    // arrows do lead in from outside, from home down to a1 and from skip up to a4.
    EXPECT_EQ(from("a1", 1, 0), "a2");
    EXPECT_EQ(from("a1", 0, 1), "a3");
    EXPECT_EQ(from("a1", 0, -1), "a3") << "round the column";
    EXPECT_EQ(from("a1", -1, 0), "a2") << "round the row";
    EXPECT_EQ(from("a4", 0, 1), "a2");
    EXPECT_EQ(from("home", 0, 1), "a1");
    EXPECT_EQ(from("home", 0, -1), "<stays>") << "only answers go round";
    EXPECT_EQ(from("skip", 0, -1), "a4");

    EXPECT_EQ(press(FocusKey::Down), true);
    EXPECT_EQ(focusedName(), "a1") << "the first arrow shows where the focus starts";
    press(FocusKey::Down);
    // The route is a1, then a3 by the second Down, then a4 to the right. The first Down moved
    // nothing, as it only showed the focus on the first main action, passing over home.
    press(FocusKey::SwipeToNext); // no swipe handler here: the focus moves right
    EXPECT_EQ(focusedName(), "a4");
}

TEST_F(FocusOrderTest, TheFocusMovesOnWhenItsControlGoesOrTheScreenChanges)
{
    struct Case {
        const char* what;
        std::function<void(DisplayObject& root, const std::shared_ptr<DisplayObject>& b)> change;
        const char* then; // where the focus is now, once the keyboard is in use
    };
    // Each change is made while b has the focus. The loop keeps its own pointer to b, so in the
    // case that removes it the node leaves the tree but is not destroyed. In the last case no
    // control is marked as a main action, so the new screen starts on the first in reading order,
    // which is b.
    const std::vector<Case> cases{
        {"hidden", [](DisplayObject&, const auto& b) { b->visible = false; }, "stays"},
        {"faded out", [](DisplayObject&, const auto& b) { b->alpha = 0; }, "stays"},
        {"moved off the stage", [](DisplayObject&, const auto& b) { b->x = 900; }, "stays"},
        {"taken off the stage",
         [](DisplayObject&, const auto& b) { b->parent()->removeChild(b.get()); }, "stays"},
        {"covered by an overlay",
         [](DisplayObject& r, const auto&) {
             auto cover = std::make_shared<DisplayObject>(NodeType::Button, "cover");
             cover->width = 480;
             cover->height = 800;
             cover->click.add("count", [](MouseEvent&) {});
             // The cover goes inside the layer, not directly under the root, so the root's own
             // children stay the same. It hides both b and stays, which leaves it as the only
             // control that can take the focus.
             r.children().front()->addChild(cover);
         },
         "cover"},
        {"another screen",
         [](DisplayObject& r, const auto&) {
             r.addChild(std::make_shared<DisplayObject>(NodeType::Text, "newScreensTitle"));
         },
         "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The changes are never undone, so each case needs a fresh tree, and the focus is cleared
        // so that nothing carries over from the case before.
        root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
        focus_.clear();
        // The layer has no size of its own, yet its buttons are reachable: a clip's width and
        // height do not limit its children.
        auto layer = add(*root_, NodeType::Clip, "layer", 0, 0, 0, 0);
        auto b = add(*layer, NodeType::Button, "b", 10, 10, 100, 60);
        add(*layer, NodeType::Button, "stays", 10, 300, 100, 60);
        // The first Next shows the focus on b and the second moves it to stays, which proves that
        // stays can be reached before b is changed. Previous then brings the focus back to b.
        press(FocusKey::Next);
        press(FocusKey::Next);
        ASSERT_EQ(focusedName(), "stays");
        press(FocusKey::Previous);
        ASSERT_EQ(focusedName(), "b");
        c.change(*root_, b);
        EXPECT_EQ(focusedName(), c.then);
    }
}

TEST_F(FocusOrderTest, ArrowsSwipeTheStageOncePerPress)
{
    std::vector<int> swipes;
    // The arrows swipe only with gesture mode on and a handler listening; otherwise they move the
    // focus. There are no controls here, so a true answer can only come from a swipe. Next reports
    // an offset of -1, like a finger dragged to the left, and Previous reports 1.
    gestures_.setGestureMode(true);
    gestures_.swipe.add("record", [&](SwipeEvent& e) { swipes.push_back(e.offsetX); });
    EXPECT_EQ(press(FocusKey::SwipeToNext), true);
    EXPECT_EQ(press(FocusKey::SwipeToNext, true), false);
    EXPECT_EQ(press(FocusKey::SwipeToPrevious), true);
    EXPECT_EQ(swipes, (std::vector<int>{-1, 1}));
}

TEST_F(FocusOrderTest, TheRingStandsOffTheControlAndFollowsItsCorners)
{
    auto b = button("b", 100, 200);
    auto look = std::make_shared<Look>();
    look->radius = 12;
    b->look = look;
    const FocusRingShape ring = focusRingShape(*b);
    EXPECT_LT(ring.x, 100);
    EXPECT_LT(ring.y, 200);
    // The button is 100 by 60 at 100, 200, so its centre is 150, 230. Keeping the ring's centre
    // there while its corner lies outside the button means that the gap is equal on opposite
    // sides.
    EXPECT_DOUBLE_EQ(ring.x + ring.width / 2, 150);
    EXPECT_DOUBLE_EQ(ring.y + ring.height / 2, 230);
    EXPECT_GT(ring.radius, look->radius);
    EXPECT_DOUBLE_EQ(ring.strokeWidth, 3);
    b->look.reset();
    EXPECT_GT(focusRingShape(*b).radius, 0) << "square controls still get a rounded ring";
    // An overlay's layer covers the whole stage: its ring keeps inside, where it shows.
    const FocusRingShape whole =
        focusRingShape(*add(*root_, NodeType::Button, "layer", 0, 0, kStageWidth, kStageHeight));
    EXPECT_GE(whole.x, 0);
    EXPECT_GE(whole.y, 0);
    EXPECT_LE(whole.x + whole.width, kStageWidth);
    EXPECT_LE(whole.y + whole.height, kStageHeight);
}

// The window's input path: key events through the input mapper.
class FocusInputTest : public FocusOrderTest {
protected:
    void SetUp() override
    {
        button("a", 10, 10);
        // Both lists record only what gets through to the app, so an empty list shows that the
        // focus kept the key.
        keys_.keyDown.add("record", [this](KeyEvent& e) { downs_.push_back(e.keyCode); });
        keys_.keyUp.add("record", [this](KeyEvent& e) { ups_.push_back(e.keyCode); });
        mapper_.setViewport(StageViewport{});
    }
    // The mapper is flushed once, after the whole batch. A key press and the text it types
    // therefore belong in one call, as they would arrive together from the window.
    void feed(std::initializer_list<SDL_Event> events)
    {
        for (const auto& e : events) {
            mapper_.handle(e);
        }
        mapper_.flush();
    }

    class Stay : public AppControl {
    public:
        void exit() override {}
        [[nodiscard]] bool exited() const override { return false; }
    } app_;
    KeyEvents keys_{app_};
    // Takes keys_ and gestures_ by reference, so both must exist before it and outlive it; the
    // base class and the order of the members see to that. The root is asked for through a
    // function, so a test that replaces root_ is followed.
    InputMapper mapper_{keys_, gestures_, [this]() -> DisplayObject& { return *root_; }};
    std::vector<int> downs_, ups_;
};

TEST_F(FocusInputTest, SpaceAndEnterReachTheAppAsKeyCodesOnlyWithNothingFocused)
{
    // Space arrives twice, as a key and as typed text, but the app must hear of it once.
    feed({keyEvent(SDL_KEYDOWN, SDLK_SPACE), typedText(" "), keyEvent(SDL_KEYUP, SDLK_SPACE)});
    EXPECT_EQ(downs_, std::vector<int>{' '});
    EXPECT_EQ(ups_, std::vector<int>{' '});
    EXPECT_TRUE(taps_.empty());

    downs_.clear();
    ups_.clear();
    feed({keyEvent(SDL_KEYDOWN, SDLK_TAB), keyEvent(SDL_KEYUP, SDLK_TAB)});
    ASSERT_NE(mapper_.focused(), nullptr);
    // With a focused the same events become two taps, one for Space and one for Enter. Neither the
    // releases nor the typed space may leak through to the app.
    feed({keyEvent(SDL_KEYDOWN, SDLK_SPACE), typedText(" "), keyEvent(SDL_KEYUP, SDLK_SPACE),
          keyEvent(SDL_KEYDOWN, SDLK_RETURN), keyEvent(SDL_KEYUP, SDLK_RETURN)});
    EXPECT_EQ(taps_, (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(downs_.empty());
    EXPECT_TRUE(ups_.empty());
}

TEST_F(FocusInputTest, HeldTabKeepsMovingAndPointingHidesTheRing)
{
    button("b", 200, 10);
    // The second event is a repeat and still moves the focus, from a to b. Enter differs here: its
    // repeats do nothing.
    feed({keyEvent(SDL_KEYDOWN, SDLK_TAB), keyEvent(SDL_KEYDOWN, SDLK_TAB, 0, 1)});
    ASSERT_NE(mapper_.focused(), nullptr);
    EXPECT_EQ(mapper_.focused()->name, "b");
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    // The point 300, 700 is bare stage, far below both buttons, so it is pointing itself that ends
    // the focus and not a tap on some control.
    click.button.x = 300;
    click.button.y = 700;
    EXPECT_TRUE(mapper_.handle(click)) << "the ring's going is worth a redraw";
    EXPECT_EQ(mapper_.focused(), nullptr);
}

// The course itself, played with Tab and Enter alone.
class KeyboardCourse : public CourseTest {
protected:
    void SetUp() override
    {
        CourseTest::SetUp();
        // Made after the launch: it holds on to this session's keys and gestures.
        mapper_ =
            std::make_unique<InputMapper>(session().keys, session().gestures,
                                          [this]() -> DisplayObject& { return session().root(); });
        mapper_->setViewport(StageViewport{});
    }

    // One full key press. The work that the press posted to the scheduler is run before returning,
    // so callers can look at the frame straight away.
    void stroke(SDL_Keycode sym, Uint16 mod = 0)
    {
        mapper().handle(keyEvent(SDL_KEYDOWN, sym, mod));
        mapper().handle(keyEvent(SDL_KEYUP, sym, mod));
        mapper().flush();
        session().scheduler.runPosted();
    }

    struct Stroke {
        SDL_Keycode sym;
        Uint16 mod;
    };

    // The fewest keys (Tab, Shift+Tab, the arrows) that take the focus to target, as a
    // learner who knows the screen would press them.
    std::vector<Stroke> routeTo(DisplayObject* target)
    {
        DisplayObject& root = session().root();
        const auto order = focusOrder(root);
        // Left and right turn pages where a swipe handler is listening in gesture mode. They
        // cannot move the focus there, so they must be left out of the search.
        const bool arrowsSwipe =
            session().gestures.gestureMode() && !session().gestures.swipe.empty();
        // A breadth-first search that presses nothing. It starts at the present focus with an
        // empty route, and since each key costs one step, the first route found to a control is
        // also a shortest one. The queue grows while it is walked, hence the index instead of an
        // iterator.
        std::map<DisplayObject*, std::vector<Stroke>> routes{{mapper().focused(), {}}};
        std::vector<DisplayObject*> queue{mapper().focused()};
        for (std::size_t i = 0; i < queue.size() && routes.count(target) == 0; ++i) {
            DisplayObject* from = queue[i];
            const auto at = std::find(order.begin(), order.end(), from);
            // Without a focus the start is null, which is not in the order, so the search ends at
            // once with no route. Callers have to show the focus first.
            if (at == order.end()) {
                continue;
            }
            const std::size_t n = order.size();
            const auto index = static_cast<std::size_t>(at - order.begin());
            // Tab wraps at both ends. Adding n before subtracting 1 keeps the unsigned index from
            // going below zero: with four controls, Shift+Tab from index 0 gives (0 + 4 - 1) % 4 =
            // 3.
            std::vector<std::pair<Stroke, DisplayObject*>> steps{
                {{SDLK_TAB, 0}, order[(index + 1) % n]},
                {{SDLK_TAB, KMOD_LSHIFT}, order[(index + n - 1) % n]},
                {{SDLK_DOWN, 0}, focusBeside(root, *from, 0, 1)},
                {{SDLK_UP, 0}, focusBeside(root, *from, 0, -1)}};
            if (!arrowsSwipe) {
                steps.push_back({{SDLK_RIGHT, 0}, focusBeside(root, *from, 1, 0)});
                steps.push_back({{SDLK_LEFT, 0}, focusBeside(root, *from, -1, 0)});
            }
            for (const auto& [key, to] : steps) {
                if (to != nullptr && routes.count(to) == 0) {
                    routes[to] = routes[from];
                    routes[to].push_back(key);
                    queue.push_back(to);
                }
            }
        }
        // An empty route has two meanings: the focus is already on the target, or the target
        // cannot be reached. The press method tells them apart by checking the focus afterwards.
        return routes.count(target) != 0 ? routes[target] : std::vector<Stroke>{};
    }

    // Moves the focus to the control at path by the fewest keys and presses Enter on it;
    // returns how many keys that took, Enter included.
    int press(const std::string& path)
    {
        DisplayObject* target = at(path);
        if (target == nullptr) {
            ADD_FAILURE() << path << " is not on frame " << frame();
            return 0;
        }
        int keys = 0;
        if (mapper().focused() == nullptr) {
            stroke(SDLK_TAB); // the first Tab shows where the screen starts
            ++keys;
        }
        for (const auto& key : routeTo(target)) {
            stroke(key.sym, key.mod);
            ++keys;
        }
        // Checked before Enter, so that a failed route never taps a different control. After Enter
        // the screen may have changed, and target is not used again.
        if (mapper().focused() != target) {
            ADD_FAILURE() << path << " cannot be reached from the keyboard on frame " << frame();
            return keys;
        }
        stroke(SDLK_RETURN);
        return keys + 1;
    }

    // Closes the overlay showing, if any; returns the keys that took.
    int dismissOverlays()
    {
        int keys = 0;
        // Boxes are looked up one at a time, because closing one may change what is showing. A box
        // that is absent from the frame or hidden costs no keys, so the result is 0 when there is
        // nothing to close.
        for (int n = 1; n <= 4; ++n) {
            const std::string overlay = "infoMessage" + std::to_string(n);
            if (auto* o = at(overlay); o != nullptr && visibleOnStage(*o)) {
                keys += press(overlay + ".msgBackLayer");
            }
        }
        return keys;
    }

    // Waits out a right answer's pause.
    void waitForNextScreen()
    {
        const int before = frame();
        // The longer of the two pauses covers both quizzes, so the same helper serves picture and
        // reading questions.
        wait(std::max(kAnswerWaitMs, kReadingWaitMs));
        ASSERT_NE(frame(), before);
    }

    InputMapper& mapper() { return *mapper_; }

private:
    std::unique_ptr<InputMapper> mapper_;
};

// A whole lesson from the keyboard, its keys counted: once the keyboard is in use, every
// screen starts on its main action, so Next is one Enter, a box closes with one key and any
// answer is at most two moves and Enter away.
TEST_F(KeyboardCourse, LessonOneFromStartToResultsCountsItsKeys)
{
    wait(kSplashOverMs); // the splash fades
    EXPECT_EQ(press("startButton"), 2) << "the first Tab lands on Start";
    ASSERT_EQ(frame(), listenFrame(1, 1));
    ASSERT_TRUE(visibleOnStage(*at("infoMessage1")));
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the path begins with the box's name. One control from behind the box would fail this.
    for (auto* c : focusOrder(session().root())) {
        EXPECT_EQ(pathOf(*c).rfind("infoMessage1.", 0), 0u) << pathOf(*c) << " under the overlay";
    }
    EXPECT_EQ(mapper().focused(), at("infoMessage1.msgBackLayer")) << "the box's own close";
    EXPECT_EQ(dismissOverlays(), 1);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(press("nextButton"), 1) << "listen screen " << k;
    }
    EXPECT_EQ(press("nextToButton"), 1);
    int most = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int q = 1; q <= 4; ++q) {
            ASSERT_EQ(frame(), questionFrame(1, q));
            if (q == 1) {
                EXPECT_EQ(dismissOverlays(), 1) << "pass " << pass;
            }
            // Every answer, not only the right one, is within reach.
            for (int k = 1; k <= 4; ++k) {
                // The route is only worked out here, not pressed, so all four answers can be
                // measured from the same starting focus. The 1 added is for Enter.
                const auto route = routeTo(at("answer" + std::to_string(k) + "Button"));
                most = std::max(most, static_cast<int>(route.size()) + 1);
            }
            const int keys = press("answer1Button");
            EXPECT_LE(keys, 3) << "question " << q << " of pass " << pass;
            most = std::max(most, keys);
            waitForNextScreen();
        }
    }
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(frame(), readingFrame(1, i));
        if (i == 1) {
            EXPECT_EQ(dismissOverlays(), 1);
        }
        for (int k = 1; k <= 4; ++k) {
            const auto route = routeTo(at("readButton" + std::to_string(k)));
            most = std::max(most, static_cast<int>(route.size()) + 1);
        }
        for (int k = 1; k <= 4; ++k) {
            // The right button changes with the picture shown, so it is looked up in the answer
            // key. Buttons count from 1 and the key from 0.
            if (kReadingAnswerKey[static_cast<std::size_t>(k - 1)] ==
                course().screens().readingQuiz.picture()) {
                const int keys = press("readButton" + std::to_string(k));
                most = std::max(most, keys);
                break;
            }
        }
        waitForNextScreen();
    }
    // Three keys are two moves and Enter. The 12 right answers below are two passes of four
    // picture questions and four reading questions.
    EXPECT_LE(most, 3) << "keys for the farthest answer";
    ASSERT_EQ(frame(), resultsFrame(1));
    EXPECT_EQ(at("correctCounterText")->text, "12");
    EXPECT_EQ(file("dataqvt-001-l1.txt"), "12|0|0");
}

// The day's review from the keyboard alone: the card, each answer within a few keys of
// where the question starts the focus, the summary's button, and Escape back to the menu.
TEST_F(KeyboardCourse, TheReviewCardAndSessionWorkByKeyboardAlone)
{
    wait(kSplashOverMs);
    tap("startButton");
    skipWholeLesson();
    ASSERT_EQ(frame(), resultsFrame(1));
    wait(kMsPerDay); // the next day: the lesson's four phrases are due
    tap("homeButton");
    ASSERT_NE(at("reviewCard"), nullptr);
    EXPECT_LE(press("reviewCard.reviewCardButton"), 8);
    ASSERT_EQ(frame(), kReviewFrame);
    // Held by reference, so it follows the session as it moves from question to question. The
    // phrase asked for is copied at the top of each turn and does not change when the answer is
    // pressed.
    const auto& review = course().screens().reviewSession.shown();
    for (int q = 0; q < 4; ++q) {
        const int phrase = review.queue.at(review.at).phrase;
        for (int c = 1; c <= 4; ++c) {
            if (review.choices[static_cast<std::size_t>(c - 1)] == phrase) {
                EXPECT_LE(press("reviewChoice" + std::to_string(c)), 3) << "question " << q;
            }
        }
        wait(kAnswerWaitMs);
    }
    ASSERT_TRUE(visibleOnStage(*at("reviewSummary")));
    EXPECT_EQ(review.rightFirstTime, 4);
    press("reviewSummary.reviewDoneButton");
    ASSERT_EQ(frame(), kMainMenuFrame);
    EXPECT_EQ(at("reviewCard"), nullptr) << "nothing is due any more";
    // Escape leaves a session part-way, as it leaves the other screens.
    wait(kMsPerDay * 2);
    tap("glossaryButton");
    tap("homeButton");
    ASSERT_NE(at("reviewCard"), nullptr);
    tap("reviewCard.reviewCardButton");
    stroke(SDLK_ESCAPE);
    EXPECT_EQ(frame(), kMainMenuFrame);
}

// EN, the slow button and the overlay that replays the phrase, from the keyboard alone:
// the plays are those that the same taps by pointer give.
TEST_F(KeyboardCourse, EnAndTheSlowButtonWorkFromTheKeyboard)
{
    wait(kSplashOverMs);
    press("startButton");
    wait(1000); // the phrase is spoken under the overlay
    // Empties the record of plays, so that the next check sees only what closing the overlay
    // plays. Reading the sounds empties it as well, so each check covers the time since the one
    // before.
    session().audio.takePlays();
    dismissOverlays();
    EXPECT_EQ(sounds(), std::vector<std::string>{"hola"}) << "heard again as the overlay closes";
    // The speaker and the slow button share a lock after a play. It has to run out here for the
    // slow button to sound; the repeat pressed straight after that falls inside the new lock and
    // is silent.
    wait(kRepeatLockMs);
    press("meaningButton");
    EXPECT_TRUE(visibleOnStage(*at("meaningText")));
    press("slowButton");
    EXPECT_EQ(sounds(), std::vector<std::string>{"hola_slow"});
    press("repeatButton");
    EXPECT_EQ(sounds(), std::vector<std::string>{}) << "the speaker rests with the slow button";
    press("meaningButton");
    EXPECT_FALSE(visibleOnStage(*at("meaningText")));
    for (int k = 1; k <= 3; ++k) {
        press("nextButton");
    }
    press("nextToButton");
    dismissOverlays();
    // The question speaks its phrase too, so the lock is waited out again and that play discarded
    // before the slow button is tried.
    wait(kRepeatLockMs);
    session().audio.takePlays();
    press("slowButton");
    EXPECT_EQ(sounds(), std::vector<std::string>{"hola_slow"});
}

TEST_F(KeyboardCourse, TheArrowsTurnTheGlossarysPages)
{
    wait(kSplashOverMs);
    press("glossaryButton");
    ASSERT_EQ(frame(), kGalleryFrame);
    // Two presses to the right end on page 3 and one to the left on page 2, so each press turns a
    // single page.
    stroke(SDLK_RIGHT);
    stroke(SDLK_RIGHT);
    EXPECT_EQ(course().screens().glossary.pages().current, 3);
    stroke(SDLK_LEFT);
    EXPECT_EQ(course().screens().glossary.pages().current, 2);
}

} // namespace
} // namespace su::test

namespace su::test {
namespace {

// Gives full paths where the other helper gives names, so a test can tell which box or sheet a
// control belongs to.
std::vector<std::string> focusPaths(DisplayObject& root)
{
    std::vector<std::string> out;
    for (auto* c : focusOrder(root)) {
        out.push_back(pathOf(*c));
    }
    return out;
}

TEST_F(KeyboardCourse, TheOpenOptionsSheetKeepsTabToItsOwnControls)
{
    wait(kSplashOverMs);
    // Kept from before the sheet opens, to show at the end that closing it brings back the same
    // controls in the same order.
    const auto menu = focusPaths(session().root());
    key(kMenuKeyCode);
    EXPECT_EQ(focusPaths(session().root()), std::vector<std::string>{"options_mc.aboutButton"});
    // With a single control in the order, Tab wraps from it to itself. Repeating it shows that the
    // focus never slips to the menu behind.
    for (int i = 0; i < 3; ++i) {
        stroke(SDLK_TAB);
        EXPECT_EQ(mapper().focused(), at("options_mc.aboutButton"));
    }
    key(kMenuKeyCode);
    EXPECT_EQ(focusPaths(session().root()), menu);
}

TEST_F(KeyboardCourse, GlossaryEntriesAndTheReviewWorkByKeyboardAlone)
{
    wait(kSplashOverMs);
    press("glossaryButton");
    sounds();
    press("gallery_items.imageHolder_275.glossaryEntry2");
    EXPECT_EQ(sounds(), std::vector<std::string>{"buenos_dias"});
    press("homeButton");
    press("startButton");
    dismissOverlays();
    for (int k = 1; k <= 3; ++k) {
        press("nextButton");
    }
    press("nextToButton");
    dismissOverlays();
    // Twelve skips pass the eight picture questions and the four reading ones. Each part opens
    // with a box that covers its skip button, so any box is closed before each skip.
    for (int i = 0; i < 12; ++i) {
        dismissOverlays();
        press("skipButton");
    }
    ASSERT_EQ(frame(), resultsFrame(1));
    press("reviewButton");
    ASSERT_TRUE(visibleOnStage(*at("reviewSheet")));
    for (const auto& path : focusPaths(session().root())) {
        EXPECT_EQ(path.rfind("reviewSheet.", 0), 0u) << path << " behind the review";
    }
    // Each turn goes on from the review's own button to the quiz and picks the answer with that
    // phrase's number. After the fourth the sheet closes by itself, which the check below depends
    // on.
    for (int k = 1; k <= 4; ++k) {
        press("reviewSheet.reviewQuizButton");
        press("reviewSheet.reviewAnswer" + std::to_string(k));
        wait(kAnswerWaitMs);
    }
    EXPECT_FALSE(visibleOnStage(*at("reviewSheet")));
    press("repeatLessonButton");
    EXPECT_EQ(frame(), listenFrame(1, 1));
}

} // namespace
} // namespace su::test
