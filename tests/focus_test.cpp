// Keyboard use: which controls Tab reaches and in what order, what Enter, Space and the
// arrows do, when the focus is dropped, and a whole lesson played from the keyboard.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/sdl/focus.h"
#include "backends/sdl/input_mapper.h"
#include "content/catalogue.h"
#include "course_fixture.h"
#include "lesson/reading_quiz.h"

namespace su::test {
namespace {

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
    const std::vector<Case> cases{
        {SDLK_TAB, 0, FocusKey::Next},
        {SDLK_TAB, KMOD_LSHIFT, FocusKey::Previous},
        {SDLK_TAB, KMOD_RSHIFT | KMOD_NUM, FocusKey::Previous},
        {SDLK_RETURN, 0, FocusKey::Activate},
        {SDLK_KP_ENTER, KMOD_NUM, FocusKey::Activate},
        {SDLK_SPACE, 0, FocusKey::Activate},
        {SDLK_RIGHT, 0, FocusKey::SwipeToNext},
        {SDLK_LEFT, 0, FocusKey::SwipeToPrevious},
        {SDLK_TAB, KMOD_LALT, FocusKey::None},
        {SDLK_SPACE, KMOD_LCTRL, FocusKey::None},
        {SDLK_RIGHT, KMOD_LGUI, FocusKey::None},
        {SDLK_ESCAPE, 0, FocusKey::None},
        {SDLK_a, 0, FocusKey::None},
        {SDLK_UP, 0, FocusKey::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(focusKeyFor(c.sym, c.mod), c.key) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    }
}

// A stage of made-up controls, added in an order unlike their places on the stage.
class FocusOrderTest : public ::testing::Test {
protected:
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
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(press(FocusKey::Next), true);
        seen.push_back(focusedName());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "a"}));
    EXPECT_EQ(press(FocusKey::Previous), true);
    EXPECT_EQ(focusedName(), "c");
    focus_.clear();
    press(FocusKey::Previous);
    EXPECT_EQ(focusedName(), "c");
}

TEST_F(FocusOrderTest, EnterTapsTheFocusedControlAndIsTheAppsKeyWithNothingFocused)
{
    button("a", 10, 10);
    EXPECT_EQ(press(FocusKey::Activate), std::nullopt);
    EXPECT_TRUE(taps_.empty());
    press(FocusKey::Next);
    EXPECT_EQ(press(FocusKey::Activate), true);
    EXPECT_EQ(press(FocusKey::Activate, true), false) << "a held key taps once";
    EXPECT_EQ(taps_, std::vector<std::string>{"a"});
    EXPECT_EQ(press(FocusKey::None), std::nullopt);
}

TEST_F(FocusOrderTest, TheFocusIsDroppedWhenItsControlGoesOrTheScreenChanges)
{
    struct Case {
        const char* what;
        std::function<void(DisplayObject& root, const std::shared_ptr<DisplayObject>& b)> change;
    };
    const std::vector<Case> cases{
        {"hidden", [](DisplayObject&, const auto& b) { b->visible = false; }},
        {"faded out", [](DisplayObject&, const auto& b) { b->alpha = 0; }},
        {"moved off the stage", [](DisplayObject&, const auto& b) { b->x = 900; }},
        {"taken off the stage",
         [](DisplayObject&, const auto& b) { b->parent()->removeChild(b.get()); }},
        {"covered by an overlay",
         [](DisplayObject& r, const auto&) {
             auto cover = std::make_shared<DisplayObject>(NodeType::Button, "cover");
             cover->width = 480;
             cover->height = 800;
             r.children().front()->addChild(cover);
         }},
        {"another screen",
         [](DisplayObject& r, const auto&) {
             r.addChild(std::make_shared<DisplayObject>(NodeType::Text, "newScreensTitle"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
        auto layer = add(*root_, NodeType::Clip, "layer", 0, 0, 0, 0);
        auto b = add(*layer, NodeType::Button, "b", 10, 10, 100, 60);
        add(*layer, NodeType::Button, "stays", 10, 300, 100, 60);
        press(FocusKey::Next);
        ASSERT_EQ(focusedName(), "b");
        c.change(*root_, b);
        EXPECT_EQ(focusedName(), "<none>");
        EXPECT_EQ(press(FocusKey::Activate), std::nullopt);
        EXPECT_TRUE(taps_.empty());
    }
}

TEST_F(FocusOrderTest, ArrowsSwipeTheStageOncePerPress)
{
    std::vector<int> swipes;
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
    EXPECT_DOUBLE_EQ(ring.x + ring.width / 2, 150);
    EXPECT_DOUBLE_EQ(ring.y + ring.height / 2, 230);
    EXPECT_GT(ring.radius, look->radius);
    EXPECT_DOUBLE_EQ(ring.strokeWidth, 3);
    b->look.reset();
    EXPECT_GT(focusRingShape(*b).radius, 0) << "square controls still get a rounded ring";
}

// The window's input path: key events through the input mapper.
class FocusInputTest : public FocusOrderTest {
protected:
    void SetUp() override
    {
        button("a", 10, 10);
        keys_.keyDown.add("record", [this](KeyEvent& e) { downs_.push_back(e.keyCode); });
        keys_.keyUp.add("record", [this](KeyEvent& e) { ups_.push_back(e.keyCode); });
        mapper_.setViewport(StageViewport{});
    }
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
    InputMapper mapper_{keys_, gestures_, [this]() -> DisplayObject& { return *root_; }};
    std::vector<int> downs_, ups_;
};

TEST_F(FocusInputTest, SpaceAndEnterReachTheAppAsKeyCodesOnlyWithNothingFocused)
{
    feed({keyEvent(SDL_KEYDOWN, SDLK_SPACE), typedText(" "), keyEvent(SDL_KEYUP, SDLK_SPACE)});
    EXPECT_EQ(downs_, std::vector<int>{' '});
    EXPECT_EQ(ups_, std::vector<int>{' '});
    EXPECT_TRUE(taps_.empty());

    downs_.clear();
    ups_.clear();
    feed({keyEvent(SDL_KEYDOWN, SDLK_TAB), keyEvent(SDL_KEYUP, SDLK_TAB)});
    ASSERT_NE(mapper_.focused(), nullptr);
    feed({keyEvent(SDL_KEYDOWN, SDLK_SPACE), typedText(" "), keyEvent(SDL_KEYUP, SDLK_SPACE),
          keyEvent(SDL_KEYDOWN, SDLK_RETURN), keyEvent(SDL_KEYUP, SDLK_RETURN)});
    EXPECT_EQ(taps_, (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(downs_.empty());
    EXPECT_TRUE(ups_.empty());
}

TEST_F(FocusInputTest, HeldTabKeepsMovingAndPointingHidesTheRing)
{
    button("b", 200, 10);
    feed({keyEvent(SDL_KEYDOWN, SDLK_TAB), keyEvent(SDL_KEYDOWN, SDLK_TAB, 0, 1)});
    ASSERT_NE(mapper_.focused(), nullptr);
    EXPECT_EQ(mapper_.focused()->name, "b");
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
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

    void stroke(SDL_Keycode sym, Uint16 mod = 0)
    {
        mapper().handle(keyEvent(SDL_KEYDOWN, sym, mod));
        mapper().handle(keyEvent(SDL_KEYUP, sym, mod));
        mapper().flush();
        session().scheduler.runPosted();
    }

    // Tabs to the control at path, as a learner would, and presses Enter on it.
    void press(const std::string& path)
    {
        DisplayObject* target = at(path);
        ASSERT_NE(target, nullptr) << path << " is not on frame " << frame();
        const std::size_t stops = focusOrder(session().root()).size();
        for (std::size_t i = 0; i <= stops && mapper().focused() != target; ++i) {
            stroke(SDLK_TAB);
        }
        ASSERT_EQ(mapper().focused(), target)
            << path << " cannot be reached with Tab on frame " << frame();
        const int before = frame();
        stroke(SDLK_RETURN);
        if (frame() != before) {
            EXPECT_EQ(mapper().focused(), nullptr)
                << "focus kept from frame " << before << " on frame " << frame();
        }
    }

    void dismissOverlays()
    {
        for (int n = 1; n <= 4; ++n) {
            const std::string overlay = "infoMessage" + std::to_string(n);
            if (auto* o = at(overlay); o != nullptr && o->visibleOnStage()) {
                press(overlay + ".msgBackLayer");
            }
        }
    }

    // Waits out a right answer's pause, checking that the next screen comes without focus.
    void waitForNextScreen()
    {
        const int before = frame();
        wait(1000);
        ASSERT_NE(frame(), before);
        EXPECT_EQ(mapper().focused(), nullptr) << "focus kept on frame " << frame();
    }

    InputMapper& mapper() { return *mapper_; }

private:
    std::unique_ptr<InputMapper> mapper_;
};

TEST_F(KeyboardCourse, LessonOneFromStartToResultsWithTabAndEnter)
{
    wait(3000); // the splash fades
    press("startButton");
    ASSERT_EQ(frame(), listenFrame(1, 1));
    ASSERT_TRUE(at("infoMessage1")->visibleOnStage());
    for (auto* c : focusOrder(session().root())) {
        EXPECT_EQ(c->path().rfind("infoMessage1.", 0), 0u) << c->path() << " under the overlay";
    }
    dismissOverlays();
    for (int k = 1; k <= 3; ++k) {
        press("nextButton");
    }
    press("nextToButton");
    for (int pass = 0; pass < 2; ++pass) {
        for (int q = 1; q <= 4; ++q) {
            ASSERT_EQ(frame(), questionFrame(1, q));
            dismissOverlays();
            press("answer1Button");
            waitForNextScreen();
        }
    }
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(frame(), readingFrame(1, i));
        dismissOverlays();
        for (int k = 1; k <= 4; ++k) {
            if (kReadingAnswerKey[static_cast<std::size_t>(k - 1)] ==
                course().screens().readingQuiz.picture()) {
                press("readButton" + std::to_string(k));
            }
        }
        waitForNextScreen();
    }
    ASSERT_EQ(frame(), resultsFrame(1));
    EXPECT_EQ(at("correctCounterText")->text, "12");
    EXPECT_EQ(file("dataqvt-001-l1.txt"), "12|0|0");
}

// EN, the slow button and the overlay that replays the phrase, from the keyboard alone:
// the plays are those that the same taps by pointer give.
TEST_F(KeyboardCourse, EnAndTheSlowButtonWorkFromTheKeyboard)
{
    wait(3000);
    press("startButton");
    wait(1000); // the phrase is spoken under the overlay
    session().audio.takePlays();
    dismissOverlays();
    EXPECT_EQ(sounds(), std::vector<std::string>{"hola"}) << "heard again as the overlay closes";
    wait(1600);
    press("meaningButton");
    EXPECT_TRUE(at("meaningText")->visibleOnStage());
    press("slowButton");
    EXPECT_EQ(sounds(), std::vector<std::string>{"hola_slow"});
    press("repeatButton");
    EXPECT_EQ(sounds(), std::vector<std::string>{}) << "the speaker rests with the slow button";
    press("meaningButton");
    EXPECT_FALSE(at("meaningText")->visibleOnStage());
    for (int k = 1; k <= 3; ++k) {
        press("nextButton");
    }
    press("nextToButton");
    dismissOverlays();
    wait(1600);
    session().audio.takePlays();
    press("slowButton");
    EXPECT_EQ(sounds(), std::vector<std::string>{"hola_slow"});
}

TEST_F(KeyboardCourse, TheArrowsTurnTheGlossarysPages)
{
    wait(3000);
    press("glossaryButton");
    ASSERT_EQ(frame(), kGalleryFrame);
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

std::vector<std::string> focusPaths(DisplayObject& root)
{
    std::vector<std::string> out;
    for (auto* c : focusOrder(root)) {
        out.push_back(c->path());
    }
    return out;
}

TEST_F(KeyboardCourse, TheOpenOptionsSheetKeepsTabToItsOwnControls)
{
    wait(3000);
    const auto menu = focusPaths(session().root());
    key(kMenuKeyCode);
    EXPECT_EQ(focusPaths(session().root()), std::vector<std::string>{"options_mc.aboutButton"});
    for (int i = 0; i < 3; ++i) {
        stroke(SDLK_TAB);
        EXPECT_EQ(mapper().focused(), at("options_mc.aboutButton"));
    }
    key(kMenuKeyCode);
    EXPECT_EQ(focusPaths(session().root()), menu);
}

TEST_F(KeyboardCourse, GlossaryEntriesAndTheReviewWorkByKeyboardAlone)
{
    wait(3000);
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
    for (int i = 0; i < 12; ++i) {
        dismissOverlays();
        press("skipButton");
    }
    ASSERT_EQ(frame(), resultsFrame(1));
    press("reviewButton");
    ASSERT_TRUE(at("reviewSheet")->visibleOnStage());
    for (const auto& path : focusPaths(session().root())) {
        EXPECT_EQ(path.rfind("reviewSheet.", 0), 0u) << path << " behind the review";
    }
    for (int k = 1; k <= 4; ++k) {
        press("reviewSheet.reviewQuizButton");
        press("reviewSheet.reviewAnswer" + std::to_string(k));
        wait(1000);
    }
    EXPECT_FALSE(at("reviewSheet")->visibleOnStage());
    press("repeatLessonButton");
    EXPECT_EQ(frame(), listenFrame(1, 1));
}

} // namespace
} // namespace su::test
