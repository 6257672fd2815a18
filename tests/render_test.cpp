// Draws small display lists through the offscreen renderer and looks at the pixels.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "backends/sdl/canvas.h"
#include "backends/sdl/draw_rehearsal.h"
#include "backends/sdl/font_cache.h"
#include "backends/sdl/font_engine.h"
#include "backends/sdl/offscreen.h"
#include "backends/sdl/raster_cache.h"
#include "backends/sdl/renderer.h"
#include "backends/sdl/sdl_text.h"
#include "backends/sdl/vector_art.h"
#include "runtime/display.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace su;

namespace {

// The opacity of the colour is ignored and set to full, because this value is compared with
// finished stage pixels, which are opaque.
constexpr std::uint32_t argbOf(Color c)
{
    return 0xff000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}
// Pixels are compared with this value exactly, so even the faintest edge of a glyph counts as
// drawn.
constexpr std::uint32_t kBackground = argbOf(kStageBackground);

// The channel readers return int rather than an unsigned type, so that differences between two
// channels can go below zero.
int red(std::uint32_t p)
{
    return static_cast<int>((p >> 16) & 0xff);
}
int green(std::uint32_t p)
{
    return static_cast<int>((p >> 8) & 0xff);
}
int blue(std::uint32_t p)
{
    return static_cast<int>(p & 0xff);
}

// Right and bottom edges are excluded: a box at 100 with width 100 holds 199 but not 200. A box of
// size zero holds nothing, and tests use it to count every drawn pixel as outside.
struct Box {
    int x, y, w, h;
    [[nodiscard]] bool holds(int px, int py) const
    {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
};

// Pixels that are not the stage background, inside and outside a box.
struct Ink {
    int inside = 0;
    int outside = 0;
    // The extent of the drawn pixels, inside and outside the box together. The starting values are
    // impossible ones, so the first pixel found sets all four; on an empty stage they stay as they
    // are.
    int top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;
};

// Scans the whole picture, not just the box, since a stray pixel elsewhere is what the callers
// want to catch.
Ink inkOf(const StagePixels& px, Box box)
{
    Ink ink;
    for (int y = 0; y < px.height; ++y) {
        for (int x = 0; x < px.width; ++x) {
            if (px.at(x, y) == kBackground) {
                continue;
            }
            if (box.holds(x, y)) {
                ++ink.inside;
            } else {
                ++ink.outside;
            }
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

// Position and size are relative to the parent the node is later added to. The shared name is
// harmless here, as the tests hold on to the pointers instead of looking nodes up.
std::shared_ptr<DisplayObject> node(NodeType type, double x, double y, double w, double h)
{
    auto n = std::make_shared<DisplayObject>(type, "n");
    n->x = x;
    n->y = y;
    n->width = w;
    n->height = h;
    return n;
}

// With the default radius the box is a plain rectangle; a radius above zero sends it down the
// rounded path, which needs a texture.
std::shared_ptr<Look> filled(const char* hex, double radius = 0)
{
    auto look = std::make_shared<Look>();
    look->fill = Color::parse(hex);
    look->radius = radius;
    return look;
}

// A clip over the whole stage whose first child is a backdrop of one opaque colour, as the
// splash stands over the main menu.
std::shared_ptr<DisplayObject> stageCover(const char* backdropFill)
{
    auto c = std::make_shared<DisplayObject>(NodeType::Clip, "cover");
    c->width = 480;
    c->height = 800;
    // The backdrop has to be the first child and fill the stage, because whatever the tests add
    // later must stand on top of it.
    auto backdrop = node(NodeType::Button, 0, 0, 480, 800);
    backdrop->look = filled(backdropFill);
    c->addChild(backdrop);
    return c;
}

// Gives each test a folder of its own with fonts and one picture, a text engine that knows the
// fonts, and an empty tree. Tests hang nodes under root_ and call render() to get pixels back.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs running side by side apart, and the counter does
        // the same for tests within one process.
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("su-render-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir_ / "fonts");
        fs::create_directories(dir_ / "pictures");
        // The app's own fonts when the content is there, the system's copy of the same
        // family otherwise.
        fs::path fonts = fs::path(SU_SOURCE_CONTENT_DIR) / "fonts";
        if (!fs::exists(fonts / "DejaVuSans.ttf")) {
            fonts = "/usr/share/fonts/truetype/dejavu";
        }
        // Copied rather than used in place: the fonts are registered by paths relative to dir_,
        // the same folder the renderer gets for its content.
        fs::copy_file(fonts / "DejaVuSans.ttf", dir_ / "fonts/DejaVuSans.ttf");
        fs::copy_file(fonts / "DejaVuSans-Bold.ttf", dir_ / "fonts/DejaVuSans-Bold.ttf");
        // A red picture twice as wide as it is tall.
        std::ofstream(dir_ / "pictures/wide.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 72 36'>"
               "<rect width='72' height='36' fill='#ff0000'/></svg>";
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // text engine that did not start.
        ASSERT_TRUE(text_.ready());
        text_.registerFont("Verdana", false, "fonts/DejaVuSans.ttf");
        text_.registerFont("Verdana", true, "fonts/DejaVuSans-Bold.ttf");
        root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
    }

    void TearDown() override { fs::remove_all(dir_); }

    // Draws the current tree offscreen at the given scale. The check is an EXPECT because ASSERT
    // cannot be used in a function that returns a value; after a failure the caller gets whatever
    // pixels there are.
    StagePixels render(double scale = 1.0)
    {
        StagePixels px;
        std::string error;
        EXPECT_TRUE(renderStageToSurface(*root_, text_, dir_, px, scale, &error)) << error;
        return px;
    }

    // The node is shared with the tree, so a test can change its text, opacity or place later and
    // draw again.
    std::shared_ptr<DisplayObject> addText(const std::string& text, Box b, int size = 24)
    {
        auto t = node(NodeType::Text, b.x, b.y, b.w, b.h);
        t->text = text;
        t->format.size = size;
        root_->addChild(t);
        return t;
    }

    fs::path dir_;
    SdlText text_;
    // Tests that loop over cases put a fresh root here on each round, so that nothing from the
    // round before is drawn.
    std::shared_ptr<DisplayObject> root_;
};

TEST_F(RenderTest, AnEmptyStageIsTheNavyBackground)
{
    const auto px = render();
    EXPECT_EQ(px.width, 480);
    EXPECT_EQ(px.height, 800);
    EXPECT_EQ(inkOf(px, Box{0, 0, 0, 0}).outside, 0);
}

TEST_F(RenderTest, TextInksItsBoxAndNothingElse)
{
    const Box box{40, 100, 400, 60};
    addText("Hola, ¿cómo estás?", box);
    const auto ink = inkOf(render(), box);
    EXPECT_GT(ink.inside, 300);
    EXPECT_EQ(ink.outside, 0);
}

TEST_F(RenderTest, LongTextWrapsInsideItsWidth)
{
    const Box box{140, 100, 200, 400};
    addText("Buenos días, me llamo Pablo y soy estudiante de español", box, 20);
    const auto ink = inkOf(render(), box);
    EXPECT_EQ(ink.outside, 0);
    // The box starts at 140, so with 8 free pixels on either side the ink must lie from 148 up to
    // 331.
    EXPECT_GE(ink.left, box.x + 8); // the padding on each side stays free
    EXPECT_LT(ink.right, box.x + box.w - 8);
    EXPECT_GT(ink.bottom - ink.top, 3 * 20); // more than three lines
}

TEST_F(RenderTest, AlignmentPlacesTheBlockInTheBox)
{
    struct Case {
        Align align;
        VAlign valign;
        bool inLeftHalf;
        bool inTopHalf;
    };
    const Box box{40, 100, 400, 400};
    for (const Case c : {Case{Align::Left, VAlign::Top, true, true},
                         Case{Align::Right, VAlign::Bottom, false, false},
                         Case{Align::Left, VAlign::Bottom, true, false}}) {
        root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
        auto t = node(NodeType::Text, box.x, box.y, box.w, box.h);
        auto look = std::make_shared<Look>();
        // Two paragraphs of different size and weight, so that the block as a whole has to move,
        // not just one line.
        look->paragraphs = {Paragraph{"Hola", true, 30, Color{255, 255, 0, 255}},
                            Paragraph{"amigo", false, 16, Color{}}};
        look->align = c.align;
        look->valign = c.valign;
        t->look = look;
        root_->addChild(t);
        const auto ink = inkOf(render(), box);
        ASSERT_GT(ink.inside, 0);
        const int midX = box.x + box.w / 2;
        const int midY = box.y + box.h / 2;
        // Each direction is tested twice: all ink left of the middle, or all ink right of it. A
        // block lying across the middle makes both statements false and so fails one of them.
        EXPECT_EQ(ink.right < midX, c.inLeftHalf);
        EXPECT_EQ(ink.left >= midX, !c.inLeftHalf);
        EXPECT_EQ(ink.bottom < midY, c.inTopHalf);
        EXPECT_EQ(ink.top >= midY, !c.inTopHalf);
    }
}

TEST_F(RenderTest, AnEmptyParagraphIsAnEmptyLine)
{
    // Sets the paragraphs from the top of a fixed box and returns the lowest drawn row.
    auto lastInkRow = [&](std::vector<Paragraph> paragraphs) {
        root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
        auto t = node(NodeType::Text, 40, 100, 400, 400);
        auto look = std::make_shared<Look>();
        look->paragraphs = std::move(paragraphs);
        look->valign = VAlign::Top;
        look->lineSpacing = 1.5;
        t->look = look;
        root_->addChild(t);
        return inkOf(render(), Box{0, 0, 480, 800}).bottom;
    };
    const Paragraph a{"Hola", false, 20, Color{}};
    const Paragraph b{"Adiós", false, 20, Color{}};
    const Paragraph empty{"", false, 20, Color{}};
    // Both texts end with the same word in the same size, so the shape of its letters cancels out
    // and only the height of the empty line is left: 20 * 1.5 = 30 rows.
    const int gap = lastInkRow({a, empty, b}) - lastInkRow({a, b});
    EXPECT_NEAR(gap, 20 * 1.5, 1.5);
}

TEST_F(RenderTest, PictureIsFittedIntoItsBoxKeepingItsShape)
{
    auto pic = node(NodeType::Image, 100, 200, 100, 100);
    auto look = std::make_shared<Look>();
    look->image = "wide";
    pic->look = look;
    root_->addChild(pic);
    const auto px = render();
    const auto ink = inkOf(px, Box{100, 200, 100, 100});
    EXPECT_EQ(ink.outside, 0);
    EXPECT_EQ(px.at(150, 250), 0xffff0000u);
    // Twice as wide as tall: 100 x 50, centred down the box.
    EXPECT_EQ(px.at(150, 210), kBackground);
    // 50 rows centred in 100 leave 25 free above: 200 + 25 = 225 to 274, give or take a softened
    // edge.
    EXPECT_NEAR(ink.top, 225, 1);
    EXPECT_NEAR(ink.bottom, 274, 1);
}

// A picture that cannot be drawn leaves a plain mark filling its box, and nothing outside.
TEST_F(RenderTest, AMissingPictureDrawsAMarkInItsPlace)
{
    auto pic = node(NodeType::Image, 100, 200, 100, 100);
    auto look = std::make_shared<Look>();
    look->image = "no_such_picture";
    pic->look = look;
    root_->addChild(pic);
    // Capturing has to start before the drawing, as the missing picture is reported while the
    // stage is rendered.
    testing::internal::CaptureStderr();
    const auto px = render();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no_such_picture"), std::string::npos);
    const Ink ink = inkOf(px, Box{100, 200, 100, 100});
    EXPECT_EQ(ink.outside, 0);
    // Exactly 10000 pixels: the mark covers its whole box, so a missing picture cannot be mistaken
    // for an empty place.
    EXPECT_EQ(ink.inside, 100 * 100);
}

TEST_F(RenderTest, OpacityMultipliesDownTheTree)
{
    // Half-way between the navy and white, whether the box is a plain fill or a
    // rasterised rounded one.
    for (double radius : {0.0, 12.0}) {
        root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
        auto parent = node(NodeType::Clip, 100, 100, 200, 200);
        // Only the parent is translucent; the child keeps its full opacity, so the mixed colour
        // can come from nowhere but the parent.
        parent->alpha = 0.5;
        auto child = node(NodeType::Clip, 20, 20, 100, 100);
        child->look = filled("#ffffff", radius);
        parent->addChild(child);
        root_->addChild(parent);
        // The child stands at 100 + 20 = 120 and is 100 wide, which makes 170 its centre, well
        // away from the rounded corners.
        const std::uint32_t p = render().at(170, 170);
        EXPECT_NEAR(red(p), (kStageBackground.r + 255) / 2, 2) << radius;
        EXPECT_NEAR(green(p), (kStageBackground.g + 255) / 2, 2) << radius;
        EXPECT_NEAR(blue(p), (kStageBackground.b + 255) / 2, 2) << radius;
    }
}

TEST_F(RenderTest, AHiddenClipDrawsNeitherItselfNorItsChildren)
{
    auto clip = node(NodeType::Clip, 100, 100, 200, 200);
    clip->look = filled("#ffffff");
    auto child = node(NodeType::Text, 0, 0, 200, 50);
    child->text = "Hola";
    clip->addChild(child);
    // The child's own flag is left alone, so it must vanish through its parent.
    clip->visible = false;
    root_->addChild(clip);
    EXPECT_EQ(inkOf(render(), Box{0, 0, 0, 0}).outside, 0);
}

TEST_F(RenderTest, AStageSizedBoxPaintsOverWhatIsUnderItOnlyWhereItReaches)
{
    // However the renderer fills a box that covers the whole output, the pixels are those
    // of the box laid over what was drawn before it, and what comes after stays on top.
    struct Case {
        // What to expect of a case: whether the text drawn before the box still shows through it,
        // and whether column 479 stays free.
        double alpha;
        double width;
        bool underShows;
        bool lastColumnIsBackground;
    };
    const Color fill{0x33, 0x66, 0x99, 0xff};
    // An opaque box over the whole stage, a translucent one, and an opaque one that is a single
    // column short: 479 wide, it covers columns 0 to 478.
    for (const Case c :
         {Case{1.0, 480, false, false}, Case{0.5, 480, true, false}, Case{1.0, 479, false, true}}) {
        root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
        addText("Debajo", Box{40, 100, 400, 60});
        auto box = node(NodeType::Button, 0, 0, c.width, 800);
        box->look = filled("#336699");
        box->alpha = c.alpha;
        root_->addChild(box);
        addText("Encima", Box{40, 400, 400, 60});
        const auto px = render();
        // A spot between the two texts, so it shows the box alone; the helper below then takes it
        // as the reference colour.
        const std::uint32_t mid = px.at(240, 300);
        EXPECT_NEAR(red(mid), kStageBackground.r + (fill.r - kStageBackground.r) * c.alpha, 2);
        EXPECT_NEAR(blue(mid), kStageBackground.b + (fill.b - kStageBackground.b) * c.alpha, 2);
        EXPECT_EQ(px.at(479, 300) == kBackground, c.lastColumnIsBackground) << c.width;
        // Counts pixels that differ from the box's own colour. Comparing with the background would
        // not do, since the box has painted over it.
        const auto inked = [&px, &mid](Box b) {
            int n = 0;
            for (int y = b.y; y < b.y + b.h; ++y) {
                for (int x = b.x; x < b.x + b.w; ++x) {
                    n += px.at(x, y) != mid ? 1 : 0;
                }
            }
            return n;
        };
        EXPECT_EQ(inked(Box{40, 100, 400, 60}) > 0, c.underShows) << c.alpha;
        EXPECT_GT(inked(Box{40, 400, 400, 60}), 0) << c.alpha;
    }
}

TEST_F(RenderTest, RoundedButtonShowsItsFillAndRoundsItsCorners)
{
    auto button = node(NodeType::Button, 100, 300, 200, 80);
    auto look = filled("#3366cc", 20);
    look->stroke = Color{255, 255, 255, 255};
    look->strokeWidth = 2;
    button->look = look;
    root_->addChild(button);
    const auto px = render();
    EXPECT_EQ(px.at(200, 340), 0xff3366ccu);
    EXPECT_EQ(px.at(100, 300), kBackground); // the corner is rounded away
    EXPECT_GT(red(px.at(100, 340)), 200);    // the outline on the left edge
    EXPECT_EQ(inkOf(px, Box{100, 300, 200, 80}).outside, 0);
}

TEST_F(RenderTest, ABoxDrawnInPiecesMatchesTheWholeBox)
{
    // Big boxes are drawn as corners, sides and a plain inside; pixel for pixel they must
    // look as the whole box blended over the background would.
    struct Case {
        const char* what;
        int x, y, w, h;
        double radius;
        const char* fill;
        std::optional<Color> stroke;
        double strokeWidth;
        double alpha;
    };
    // Big boxes that get cut, with and without outline, opacity and odd sizes, and one whose
    // radius of 30 is half its side, leaving no straight edge to cut along.
    const Case cases[] = {
        {"filled", 40, 60, 300, 200, 24, "#f4f6fb", std::nullopt, 0, 1},
        {"outlined and translucent", 20, 300, 440, 90, 16, "#ffffff1f",
         Color{0xf9, 0xb2, 0x33, 255}, 2.5, 1},
        {"fading, an odd size", 33, 407, 251, 177, 30, "#26314a", Color{0x3b, 0x4a, 0x6b, 255}, 1.5,
         0.4},
        {"too small to cut", 100, 620, 60, 60, 30, "#3366cc", std::nullopt, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
        auto box = node(NodeType::Clip, c.x, c.y, c.w, c.h);
        auto look = filled(c.fill, c.radius);
        look->stroke = c.stroke;
        look->strokeWidth = c.strokeWidth;
        box->look = look;
        box->alpha = c.alpha;
        root_->addChild(box);
        const auto px = render();
        // The reference is the box drawn in one go into its own surface; the loop below blends it
        // over the background by hand.
        SDL_Surface* whole =
            roundedBoxSurface(c.w, c.h, c.radius, look->fill, c.stroke, c.strokeWidth);
        ASSERT_NE(whole, nullptr);
        int worst = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                // Rows are found through the pitch, which may be larger than width * 4. The four
                // bytes lie as blue, green, red, opacity, hence the reversed order when they are
                // read below.
                const auto* p =
                    static_cast<const std::uint8_t*>(whole->pixels) + y * whole->pitch + x * 4;
                // The pixel's own opacity times the node's: an opaque pixel in the fading case
                // gets 1 * 0.4, and its edge pixels get less.
                const double a = p[3] / 255.0 * c.alpha;
                const std::uint32_t got = px.at(c.x + x, c.y + y);
                const int want[3] = {p[2], p[1], p[0]};
                const int under[3] = {kStageBackground.r, kStageBackground.g, kStageBackground.b};
                const int have[3] = {red(got), green(got), blue(got)};
                for (int k = 0; k < 3; ++k) {
                    const double expected = want[k] * a + under[k] * (1 - a);
                    worst = std::max(worst, static_cast<int>(std::abs(have[k] - expected)));
                }
            }
        }
        // A few steps of tolerance, because the pieces are blended in whole numbers while the
        // expected value is computed in fractions.
        EXPECT_LE(worst, 3);
        EXPECT_EQ(inkOf(px, Box{c.x, c.y, c.w, c.h}).outside, 0);
        SDL_FreeSurface(whole);
    }
}

TEST_F(RenderTest, PressedAndHoveredButtonsChangeTone)
{
    struct Case {
        bool pressed;
        bool hovered;
        const char* pressedFill;
        std::uint32_t expected;
    };
    // Without a pressed colour of its own the fill is darkened: 0x60 is 96, times 0.85 is 82, or
    // 0x52. Hovering moves each channel a tenth of the way to white: 96 + 159 / 10 is 112, or
    // 0x70.
    for (const Case c :
         {Case{false, false, nullptr, 0xff6080a0u},
          Case{true, false, nullptr, 0xff526d88u}, // darkened by 15%
          Case{true, false, "#102030", 0xff102030u}, Case{false, true, nullptr, 0xff708daau}}) {
        root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
        auto button = node(NodeType::Button, 100, 300, 200, 80);
        auto look = filled("#6080a0", 10);
        if (c.pressedFill != nullptr) {
            // A pressed colour given by the look replaces the darkening altogether, so the
            // expected value is that colour itself.
            look->pressedFill = Color::parse(c.pressedFill);
        }
        button->look = look;
        button->pressed = c.pressed;
        button->hovered = c.hovered;
        root_->addChild(button);
        const std::uint32_t p = render().at(200, 340);
        EXPECT_NEAR(red(p), red(c.expected), 1) << c.pressed << c.hovered;
        EXPECT_NEAR(green(p), green(c.expected), 1) << c.pressed << c.hovered;
        EXPECT_NEAR(blue(p), blue(c.expected), 1) << c.pressed << c.hovered;
    }
}

TEST_F(RenderTest, PictureBesideTheCaptionLeavesTheCaptionItsOwnSpace)
{
    auto button = node(NodeType::Button, 40, 300, 400, 80);
    auto look = std::make_shared<Look>();
    look->image = "wide";
    look->imageSide = "left";
    look->imageSize = 60;
    look->paragraphs = {Paragraph{"Escuchar", false, 20, Color{0, 255, 0, 255}}};
    button->look = look;
    root_->addChild(button);
    const auto px = render();
    // The picture's square sits at the left, after the padding: 60 x 30 once fitted.
    EXPECT_EQ(px.at(78, 340), 0xffff0000u);
    // Starts past the right edge of the button: if no caption pixel is found it stays at 480 and
    // the last check fails.
    int greenLeft = 480;
    for (int y = 300; y < 380; ++y) {
        for (int x = 40; x < 440; ++x) {
            // Picks out the green caption only. The red test keeps out light mixtures, and the
            // picture itself has no green.
            if (green(px.at(x, y)) > 128 && red(px.at(x, y)) < 100) {
                greenLeft = std::min(greenLeft, x);
            }
        }
    }
    // The button's left edge, the padding and the picture's square add up to 108, the first column
    // the caption may use.
    EXPECT_GE(greenLeft, 40 + 8 + 60);
    EXPECT_LT(greenLeft, 440);
}

TEST_F(RenderTest, CheckboxDrawsATickOnlyWhenSelected)
{
    // Draws one checkbox and counts bright pixels in columns and rows 108 to 119, the middle of
    // its 28-pixel square, where the border does not reach.
    auto centreInk = [&](bool selected) {
        root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
        auto box = node(NodeType::Checkbox, 100, 100, 300, 28);
        box->selected = selected;
        box->label = "Recordar";
        box->labelFormat.align = Align::Left;
        root_->addChild(box);
        const auto px = render();
        int bright = 0;
        for (int y = 108; y < 120; ++y) {
            for (int x = 108; x < 120; ++x) {
                bright += red(px.at(x, y)) > 200 ? 1 : 0;
            }
        }
        const auto ink = inkOf(px, Box{100, 100, 300, 28});
        // The label and the square both have to stay within the node's box, in either state.
        EXPECT_EQ(ink.outside, 0);
        EXPECT_GT(ink.right, 100 + 28 + 10);  // the label beside the box
        EXPECT_GT(red(px.at(101, 114)), 200); // the white border
        return bright;
    };
    EXPECT_EQ(centreInk(false), 0);
    EXPECT_GT(centreInk(true), 5);
}

TEST_F(RenderTest, DoubleScaleSetsTextAtTheLargerSize)
{
    const Box box{40, 100, 400, 60};
    addText("Mucho gusto", box);
    // Counts pixels with a strong red part, which light text has and the navy background lacks.
    auto coverage = [](const StagePixels& px) {
        int n = 0;
        for (auto p : px.argb) {
            n += red(p) > 128 ? 1 : 0;
        }
        return n;
    };
    const auto one = render(1.0);
    const auto two = render(2.0);
    ASSERT_EQ(two.width, 960);
    ASSERT_EQ(two.height, 1600);
    // Twice the size in both directions should cover about four times the pixels. The limits leave
    // room for softened edges and for hinting, which differs between the two sizes.
    const double ratio = static_cast<double>(coverage(two)) / coverage(one);
    EXPECT_GT(ratio, 3.4);
    EXPECT_LT(ratio, 4.6);
}

// One open font per file and weight serves every size: each size sets the same glyphs as a
// font opened at that size alone, in whatever order the sizes are asked for.
TEST_F(RenderTest, OneOpenFontPerFileSetsEverySizeAsAFontOfItsOwn)
{
    const fs::path regular = dir_ / "fonts/DejaVuSans.ttf";
    const fs::path bold = dir_ / "fonts/DejaVuSans-Bold.ttf";
    struct Case {
        // Points at one of the two paths above, which outlive the table.
        const fs::path* file;
        int px;
        bool syntheticBold;
    };
    // Sizes jump up and down and come back, mixed with the artificial bold, so that a size or
    // style left over from the previous request would change the glyphs.
    const Case cases[] = {{&regular, 24, false}, {&regular, 11, false}, {&bold, 30, false},
                          {&regular, 48, false}, {&regular, 11, true},  {&regular, 24, false},
                          {&bold, 13, false},    {&regular, 24, true}};
    // Turns a rendered string into bytes for comparison. The size goes first and the rows are
    // copied without their padding, whose content means nothing.
    auto pixelsOf = [](TTF_Font* font) {
        SDL_Surface* s =
            ttf::renderUtf8Blended(font, "¿Qué tal? Añadir", SDL_Color{255, 255, 255, 255});
        std::vector<std::uint8_t> out;
        // A failed rendering gives an empty list; the caller checks for that first, or two
        // failures would pass as equal.
        if (s != nullptr) {
            out.push_back(static_cast<std::uint8_t>(s->w));
            out.push_back(static_cast<std::uint8_t>(s->h));
            for (int y = 0; y < s->h; ++y) {
                const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
                out.insert(out.end(), row, row + s->w * 4);
            }
            SDL_FreeSurface(s);
        }
        return out;
    };
    FontCache fonts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file->filename().string() + " at " + std::to_string(c.px) +
                     (c.syntheticBold ? " made bold" : ""));
        TTF_Font* shared = fonts.get(*c.file, c.px, c.syntheticBold);
        ASSERT_NE(shared, nullptr);
        // Compared before anything is drawn: the height must already be that of the requested
        // size. The reference font is opened and closed within the expression.
        EXPECT_EQ(ttf::fontHeight(shared), [&] {
            TTF_Font* own = ttf::openFont(c.file->c_str(), c.px);
            const int h = ttf::fontHeight(own);
            ttf::closeFont(own);
            return h;
        }());
        const auto got = pixelsOf(shared);
        ASSERT_FALSE(got.empty());
        TTF_Font* own = ttf::openFont(c.file->c_str(), c.px);
        ASSERT_NE(own, nullptr);
        // The reference needs the same hinting and style as the shared font, otherwise the pixels
        // would differ for reasons that have nothing to do with sharing.
        ttf::setFontHinting(own, TTF_HINTING_LIGHT);
        ttf::setFontStyle(own, c.syntheticBold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
        EXPECT_EQ(got, pixelsOf(own));
        ttf::closeFont(own);
    }
    // Eight requests, but three combinations of file and artificial bold. The size is no part of
    // what tells open fonts apart.
    EXPECT_EQ(fonts.openFonts(), 3u) << "regular, bold, and regular made bold";
    // A file that cannot be opened gives null at each size and must not be counted among the open
    // fonts.
    EXPECT_EQ(fonts.get(dir_ / "fonts/missing.ttf", 12, false), nullptr);
    EXPECT_EQ(fonts.get(dir_ / "fonts/missing.ttf", 14, false), nullptr);
    EXPECT_EQ(fonts.openFonts(), 3u);
}

TEST_F(RenderTest, PngScreenshotCanBeReadBack)
{
    addText("Adiós", Box{40, 100, 400, 60});
    const fs::path out = dir_ / "shot.png";
    std::string error;
    ASSERT_TRUE(renderStageToPng(*root_, text_, dir_, out, 1.0, &error)) << error;
    SDL_Surface* s = IMG_Load(out.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 480);
    EXPECT_EQ(s->h, 800);
    SDL_FreeSurface(s);
    // Writing into a folder that does not exist has to come back as false with a message, not as a
    // silent success.
    EXPECT_FALSE(renderStageToPng(*root_, text_, dir_, dir_ / "no/such/dir/shot.png", 1.0, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(RenderTest, RedrawingAnUnchangedScreenMakesNoTextures)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 480, 800, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr);
    {
        // The inner block ends the stage renderer's life before the SDL renderer is destroyed,
        // because its textures belong to that renderer.
        StageRenderer stage(sdl, text_, dir_);
        auto t = addText("Hasta mañana", Box{40, 100, 400, 60});
        auto button = node(NodeType::Button, 100, 300, 200, 80);
        auto look = filled("#3366cc", 20);
        look->image = "wide";
        button->look = look;
        root_->addChild(button);
        stage.draw(*root_);
        // At least three: the text, the rounded box and the picture on it. Later checks count from
        // here, since the exact number does not matter.
        const auto first = stage.texturesCreated();
        EXPECT_GE(first, 3u);
        stage.draw(*root_);
        EXPECT_EQ(stage.texturesCreated(), first);
        // A fade changes no texture either: opacity is applied when drawing.
        button->alpha = 0.3;
        stage.draw(*root_);
        EXPECT_EQ(stage.texturesCreated(), first);
        t->text = "Hasta luego";
        stage.draw(*root_);
        // Only the changed text is made again; the button and its picture keep their textures.
        EXPECT_EQ(stage.texturesCreated(), first + 1);
        // What no frame uses any longer is let go.
        root_->removeChild(t.get());
        for (int i = 0; i < 200; ++i) {
            stage.draw(*root_);
        }
        // After 200 frames without use both wordings of the text are gone, and the button's box
        // and picture remain, being drawn each time.
        EXPECT_EQ(stage.texturesCached(), 2u);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

// A software renderer of the stage's size for tests that count what the renderer makes.
class CountingStage {
public:
    // If the surface cannot be made the renderer stays null as well, so the tests need to check
    // only renderer() before they go on.
    CountingStage()
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, 480, 800, 32, SDL_PIXELFORMAT_ARGB8888)),
          renderer_(surface_ != nullptr ? SDL_CreateSoftwareRenderer(surface_) : nullptr)
    {
    }
    ~CountingStage()
    {
        // The renderer goes first, since it draws into the surface.
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    // The class owns two raw pointers; a copy would free them a second time.
    CountingStage(const CountingStage&) = delete;
    CountingStage& operator=(const CountingStage&) = delete;
    SDL_Renderer* renderer() { return renderer_; }
    [[nodiscard]] std::uint32_t at(int x, int y) const
    {
        // The pitch counts bytes and the pointer steps in pixels of four bytes, hence the
        // division.
        return static_cast<const std::uint32_t*>(surface_->pixels)[y * surface_->pitch / 4 + x];
    }

private:
    SDL_Surface* surface_;
    SDL_Renderer* renderer_;
};

TEST_F(RenderTest, NothingUnderTheOpaqueCoverOrOffTheStageIsMadeUntilItCanShow)
{
    // Declared before the stage renderer and therefore destroyed after it, which its textures rely
    // on.
    CountingStage sdl;
    ASSERT_NE(sdl.renderer(), nullptr);
    StageRenderer stage(sdl.renderer(), text_, dir_);
    addText("Debajo", Box{40, 100, 400, 60});
    addText("Fuera", Box{500, 100, 200, 60}); // right of the stage, as a glossary page
    auto cover = stageCover("#1b2333");
    auto title = node(NodeType::Text, 0, 450, 480, 50);
    title->text = "Encima";
    cover->addChild(title);
    root_->addChild(cover);

    stage.draw(*root_);
    // The text below is hidden by an opaque backdrop, the other one lies right of the stage, and
    // the backdrop itself is a plain fill that needs no texture.
    EXPECT_EQ(stage.texturesCreated(), 1u) << "only the text on the cover";
    // Fading, the cover lets the screen under it show: now it is drawn.
    cover->alpha = 0.5;
    stage.draw(*root_);
    EXPECT_EQ(stage.texturesCreated(), 2u);
    // Preparing makes what is off the stage too, so that a slide onto it makes nothing.
    stage.prepare(*root_);
    EXPECT_EQ(stage.texturesCreated(), 3u);
    // The second child is the text at 500. Brought to 40 it is on the stage, and its texture is
    // already there from preparing.
    root_->children()[1]->x = 40;
    stage.draw(*root_);
    EXPECT_EQ(stage.texturesCreated(), 3u);
}

TEST_F(RenderTest, ARehearsalMakesWhatACoverHidesAndLeavesTheNextFrameAsItWas)
{
    // Rehearsed while idle, the screen under an opaque cover is drawn into the back buffer
    // (its textures made, its drawing code made by a renderer that compiles it), and the
    // kinds of drawing the stage does are tried once each: the next frame is drawn as it
    // would have been, with nothing more to make, and the renderer's state is as it was.
    CountingStage sdl;
    ASSERT_NE(sdl.renderer(), nullptr);
    StageRenderer stage(sdl.renderer(), text_, dir_);
    addText("Debajo", Box{40, 100, 400, 60});
    auto cover = stageCover("#1b2333");
    auto title = node(NodeType::Text, 0, 450, 480, 50);
    title->text = "Encima";
    cover->addChild(title);
    root_->addChild(cover);
    stage.draw(*root_, true);
    ASSERT_EQ(stage.texturesCreated(), 1u) << "only the text on the cover";
    std::vector<std::uint32_t> before;
    // Every seventh row and third column, 115 * 160 = 18400 samples, enough to notice a changed
    // area without comparing the whole stage.
    for (int y = 0; y < 800; y += 7) {
        for (int x = 0; x < 480; x += 3) {
            before.push_back(sdl.at(x, y));
        }
    }

    stage.rehearse(*root_);
    EXPECT_EQ(stage.texturesCreated(), 2u) << "the text under the cover";
    // An unusual colour and blend mode on purpose: a rehearsal that merely put back SDL's defaults
    // would be found out.
    SDL_SetRenderDrawColor(sdl.renderer(), 1, 2, 3, 4);
    SDL_SetRenderDrawBlendMode(sdl.renderer(), SDL_BLENDMODE_ADD);
    // The second argument makes the steps run on the software renderer too; without it nothing is
    // pending there, as checked further down.
    DrawRehearsal rehearsal(sdl.renderer(), true);
    int steps = 0;
    // The limit of 100 turns a rehearsal that never finishes into a failed check instead of a
    // hanging test.
    for (; rehearsal.pending() && steps < 100; ++steps) {
        rehearsal.step();
    }
    EXPECT_GT(steps, 0);
    EXPECT_FALSE(rehearsal.pending());
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    Uint8 a = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawColor(sdl.renderer(), &r, &g, &b, &a);
    SDL_GetRenderDrawBlendMode(sdl.renderer(), &blend);
    EXPECT_EQ(std::make_tuple(r, g, b, a), std::make_tuple(1, 2, 3, 4));
    EXPECT_EQ(blend, SDL_BLENDMODE_ADD);
    // Null means that drawing goes to the renderer's own surface again, not to a texture the
    // rehearsal may have drawn into.
    EXPECT_EQ(SDL_GetRenderTarget(sdl.renderer()), nullptr);
    EXPECT_FALSE(DrawRehearsal(sdl.renderer()).pending()) << "the software renderer makes no code";

    stage.draw(*root_, true);
    EXPECT_EQ(stage.texturesCreated(), 2u);
    std::vector<std::uint32_t> after;
    for (int y = 0; y < 800; y += 7) {
        for (int x = 0; x < 480; x += 3) {
            after.push_back(sdl.at(x, y));
        }
    }
    EXPECT_EQ(after, before);
}

TEST_F(RenderTest, AFadingCoverLooksAsIfBlendedOverWhatLiesUnderIt)
{
    // Each frame of the fade lays the cover's colour and a kept layer of what lies under
    // it; on screen it must come out as the cover blended over that, and the layer must
    // follow what lies under the cover when that changes.
    CountingStage sdl;
    ASSERT_NE(sdl.renderer(), nullptr);
    StageRenderer stage(sdl.renderer(), text_, dir_);
    auto under = node(NodeType::Clip, 40, 100, 200, 100);
    under->look = filled("#ffffff");
    root_->addChild(under);
    auto cover = stageCover("#000000");
    auto mark = node(NodeType::Clip, 300, 500, 50, 50);
    mark->look = filled("#ff0000");
    cover->addChild(mark);
    root_->addChild(cover);

    struct Step {
        double alpha;
        const char* underFill;
    };
    // Opacity 0.5 comes twice with a different colour underneath: there only the content below
    // changes, so a kept layer that was not renewed would show white instead of green.
    for (const Step step : {Step{1.0, "#ffffff"}, Step{0.75, "#ffffff"}, Step{0.5, "#ffffff"},
                            Step{0.5, "#00ff00"}, Step{0.25, "#00ff00"}}) {
        SCOPED_TRACE(step.alpha);
        cover->alpha = step.alpha;
        under->look = filled(step.underFill);
        // The surface still holds the previous step. Without clearing it, the translucent cover
        // would be laid over old pixels and the sums below would not hold.
        SDL_SetRenderDrawColor(sdl.renderer(), kStageBackground.r, kStageBackground.g,
                               kStageBackground.b, 255);
        SDL_RenderClear(sdl.renderer());
        stage.draw(*root_);
        const Color u = *Color::parse(step.underFill);
        const double a = step.alpha;
        auto expectNear = [](std::uint32_t p, double r, double g, double b) {
            EXPECT_NEAR(red(p), r, 2);
            EXPECT_NEAR(green(p), g, 2);
            EXPECT_NEAR(blue(p), b, 2);
        };
        // The cover is black and adds nothing, so what remains is the colour below times 1 - a:
        // white at 0.75 gives 255 * 0.25, about 64.
        expectNear(sdl.at(100, 150), u.r * (1 - a), u.g * (1 - a), u.b * (1 - a));
        expectNear(sdl.at(20, 20), kStageBackground.r * (1 - a), kStageBackground.g * (1 - a),
                   kStageBackground.b * (1 - a));
        // What stands on the cover fades with it, over the cover's own colour.
        const double onCover = kStageBackground.r * (1 - a) * (1 - a);
        // The mark is blended over a background the cover has already dimmed, so the background is
        // reduced twice. At 0.5 a quarter of it is left, plus 127.5 of red.
        expectNear(sdl.at(320, 520), onCover + 255 * a, kStageBackground.g * (1 - a) * (1 - a),
                   kStageBackground.b * (1 - a) * (1 - a));
    }
}

TEST_F(RenderTest, AWindowFrameDrawnOnlyWhereItChangedLooksAsIfDrawnWhole)
{
    // On the software renderer a window frame is drawn only where it differs from the last
    // one. After every kind of change each pixel must be what drawing the frame whole
    // gives, and an unchanged frame or a small change must draw little.
    CountingStage keptSdl;
    CountingStage wholeSdl;
    ASSERT_NE(keptSdl.renderer(), nullptr);
    ASSERT_NE(wholeSdl.renderer(), nullptr);
    // Two renderers draw the same tree side by side: one redraws only what changed, the other
    // draws everything and supplies the pixels to compare with.
    StageRenderer kept(keptSdl.renderer(), text_, dir_);
    StageRenderer whole(wholeSdl.renderer(), text_, dir_);
    auto card = node(NodeType::Clip, 40, 80, 400, 300);
    card->look = filled("#f5f0e6", 16);
    root_->addChild(card);
    auto title = addText("Buenos días", Box{60, 100, 360, 50});
    auto box = node(NodeType::Button, 60, 420, 60, 60);
    box->look = filled("#2f855a", 8);
    root_->addChild(box);
    auto faded = addText("Hasta luego", Box{60, 520, 360, 60}, 40);
    faded->alpha = 0.5; // drawn by way of a copy of its own on the software renderer
    auto picture = node(NodeType::Image, 300, 420, 120, 60);
    auto look = std::make_shared<Look>();
    look->image = "wide";
    picture->look = look;
    root_->addChild(picture);
    // Over everything, a translucent shade: what lies under it must not be blended twice.
    auto shade = node(NodeType::Clip, 0, 600, 480, 200);
    shade->look = filled("#00000060");
    root_->addChild(shade);
    // The control with the focus ring, or null for none. The steps below change it like any other
    // part of the frame.
    const DisplayObject* focused = nullptr;
    std::shared_ptr<DisplayObject> cover;

    // How much of the output a step may redraw: all of it, nothing, less than a twentieth, or
    // anything between nothing and all.
    enum class Drawn { Whole, None, Little, Some };
    struct Step {
        const char* what;
        std::function<void()> change;
        Drawn drawn;
    };
    // The steps build on one another and cannot be reordered freely: each changes the tree the
    // previous one left, and the expected amount is the difference between the two frames.
    const Step steps[] = {
        {"the first frame", [] {}, Drawn::Whole},
        {"nothing changed", [] {}, Drawn::None},
        {"a small box moved", [&] { box->x = 130; }, Drawn::Little},
        {"a faded text moved under the shade", [&] { faded->y = 640; }, Drawn::Some},
        {"the shade darkened", [&] { shade->look = filled("#000000a0"); }, Drawn::Some},
        {"a text in the middle hidden", [&] { title->visible = false; }, Drawn::Some},
        {"and shown again", [&] { title->visible = true; }, Drawn::Some},
        {"a box added at the end",
         [&] {
             auto more = node(NodeType::Clip, 200, 700, 40, 40);
             more->look = filled("#ffcc00");
             root_->addChild(more);
         },
         Drawn::Little},
        {"the focus ring round the box", [&] { focused = box.get(); }, Drawn::Little},
        {"and gone", [&] { focused = nullptr; }, Drawn::Little},
        {"a cover fading in",
         [&] {
             cover = stageCover("#1b2333");
             cover->alpha = 0.5;
             root_->addChild(cover);
         },
         Drawn::Whole},
        {"the cover gone", [&] { root_->removeChild(cover.get()); }, Drawn::Whole},
        {"textures let go", [&] { kept.dropTextures(); }, Drawn::Whole},
        {"a card moved, shading what lies under it", [&] { card->x = 20; }, Drawn::Some},
    };
    // 384000 pixels, so a twentieth is 19200. The moved box takes 60 * 60 at its old place and as
    // much at its new one, 7200 together.
    constexpr long kOutput = 480L * 800L;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The ring has to be drawn between beginFrame and finishFrame to belong to the frame; the
        // redrawn areas are read after that.
        kept.beginFrame();
        kept.draw(*root_, true);
        if (focused != nullptr) {
            kept.drawFocusRing(*focused);
        }
        kept.finishFrame();
        whole.draw(*root_, true);
        if (focused != nullptr) {
            whole.drawFocusRing(*focused);
        }
        long redrawn = 0;
        for (const Canvas::Area& a : kept.redrawn()) {
            // The areas are added up, widened to long before multiplying.
            redrawn += long{a.w} * a.h;
        }
        switch (step.drawn) {
        case Drawn::Whole:
            EXPECT_EQ(redrawn, kOutput);
            break;
        case Drawn::None:
            EXPECT_EQ(redrawn, 0);
            break;
        case Drawn::Little:
            EXPECT_GT(redrawn, 0);
            EXPECT_LT(redrawn, kOutput / 20);
            break;
        case Drawn::Some:
            EXPECT_GT(redrawn, 0);
            EXPECT_LT(redrawn, kOutput);
            break;
        }
        int wrong = 0;
        // Stops after five differing pixels, as one mistake could otherwise print hundreds of
        // thousands of lines.
        for (int y = 0; y < 800 && wrong < 5; ++y) {
            for (int x = 0; x < 480 && wrong < 5; ++x) {
                // The top byte is masked out: it holds the surface's own opacity, which is not
                // part of what is seen.
                if ((keptSdl.at(x, y) & 0xffffffu) != (wholeSdl.at(x, y) & 0xffffffu)) {
                    ADD_FAILURE() << "pixel " << x << ',' << y;
                    ++wrong;
                }
            }
        }
    }
}

TEST_F(RenderTest, PreparingMakesHiddenObjectsOnlyWhenAskedAndNothingFarOffTheStage)
{
    CountingStage sdl;
    ASSERT_NE(sdl.renderer(), nullptr);
    StageRenderer stage(sdl.renderer(), text_, dir_);
    auto hidden = addText("Oculto", Box{40, 100, 400, 60});
    hidden->visible = false;
    addText("Lejos", Box{1000, 100, 200, 60}); // two stages to the right
    stage.prepare(*root_);
    EXPECT_EQ(stage.texturesCreated(), 0u);
    // Asked to include hidden objects, it makes the one on the stage. The text at 1000 is still
    // left out, unlike a neighbour just beside the stage.
    stage.prepare(*root_, true);
    EXPECT_EQ(stage.texturesCreated(), 1u) << "the hidden text, which a tap may show";

    // Of a screen further ahead only pictures are made, hidden ones too, and only into the
    // raster cache.
    const fs::path cache = dir_ / "cache";
    // A second renderer with a raster cache and a texture count of its own, starting at zero.
    StageRenderer ahead(sdl.renderer(), text_, dir_, cache);
    auto star = node(NodeType::Image, 100, 300, 120, 60);
    auto look = std::make_shared<Look>();
    look->image = "wide";
    star->look = look;
    star->visible = false;
    root_->addChild(star);
    ahead.prepareAhead(*root_);
    EXPECT_EQ(ahead.texturesCreated(), 0u);
    // Checked first because listing a folder that does not exist would throw.
    ASSERT_TRUE(fs::is_directory(cache));
    // A single file, from the hidden star: the two texts in the same tree leave nothing in the
    // cache.
    EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator{}), 1);
}

TEST_F(RenderTest, AControlPreparedAheadShowsItsOtherLooksItsTickAndItsFocusRingWithoutMaking)
{
    CountingStage sdl;
    ASSERT_NE(sdl.renderer(), nullptr);
    StageRenderer stage(sdl.renderer(), text_, dir_);
    auto button = node(NodeType::Button, 100, 300, 200, 80);
    auto look = filled("#6080a0", 10);
    look->stroke = Color::parse("#34415f");
    look->strokeWidth = 1;
    button->look = look;
    root_->addChild(button);
    auto box = node(NodeType::Checkbox, 100, 100, 300, 28);
    root_->addChild(box);
    stage.prepare(*root_);
    // The number to hold on to. From here on any texture made late, in the middle of a tap or a
    // key press, shows as an increase.
    const auto made = stage.texturesCreated();
    // Each look in turn, as the mouse comes over, a press holds and a tap ticks the box.
    for (const auto& [pressed, hovered, selected] :
         {std::tuple{false, false, false}, std::tuple{false, true, false},
          std::tuple{true, true, false}, std::tuple{false, false, true}}) {
        button->pressed = pressed;
        button->hovered = hovered;
        box->selected = selected;
        stage.draw(*root_, true);
        EXPECT_EQ(stage.texturesCreated(), made) << pressed << hovered << selected;
    }
    // The focus ring a key puts round either of them.
    for (const auto* control : {button.get(), box.get()}) {
        stage.drawFocusRing(*control);
        EXPECT_EQ(stage.texturesCreated(), made) << nodeTypeName(control->type);
    }
}

TEST(RoundedBoxTest, DrawnStraightIntoPixelsItLooksLikeItsSvg)
{
    struct Case {
        const char* what;
        int w, h;
        double radius;
        std::optional<Color> fill, stroke;
        double strokeWidth;
    };
    // The last case asks for a radius of 60 in a box 40 high; both ways of drawing must cut it
    // down alike.
    const Case cases[] = {
        {"filled", 200, 80, 20, Color{0x33, 0x66, 0xcc, 255}, std::nullopt, 0},
        {"outlined", 120, 120, 16, std::nullopt, Color{255, 255, 255, 255}, 3},
        {"both, translucent", 300, 60, 30, Color{0xff, 0xff, 0xff, 0x1f},
         Color{0xf9, 0xb2, 0x33, 255}, 2.5},
        {"radius past half the height", 90, 40, 60, Color{0, 0x80, 0, 255}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* direct =
            roundedBoxSurface(c.w, c.h, c.radius, c.fill, c.stroke, c.strokeWidth);
        SDL_Surface* svg = rasteriseSvg(
            roundedBoxSvg(c.w, c.h, c.radius, c.fill, c.stroke, c.strokeWidth), c.w, c.h);
        ASSERT_NE(direct, nullptr);
        ASSERT_NE(svg, nullptr);
        // Brought into the same pixel format, so that byte k means the same channel in both
        // surfaces.
        SDL_Surface* reference = SDL_ConvertSurfaceFormat(svg, SDL_PIXELFORMAT_ARGB8888, 0);
        ASSERT_EQ(reference->w, direct->w);
        ASSERT_EQ(reference->h, direct->h);
        long total = 0;
        int worst = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const auto* a =
                    static_cast<const std::uint8_t*>(direct->pixels) + y * direct->pitch + x * 4;
                const auto* b = static_cast<const std::uint8_t*>(reference->pixels) +
                                y * reference->pitch + x * 4;
                // Compared as they show: each colour weighed by its pixel's opacity.
                int diff = std::abs(a[3] - b[3]);
                for (int k = 0; k < 3; ++k) {
                    // A colour difference matters less the fainter the pixel: 200 steps at opacity
                    // 10 count as 200 * 10 / 255, about 7.
                    diff = std::max(diff, std::abs(a[k] * a[3] - b[k] * b[3]) / 255);
                }
                total += diff;
                worst = std::max(worst, diff);
            }
        }
        // Two ways of softening an edge can differ clearly in a single pixel, so the worst one
        // gets a wide limit and the mean over the whole box a tight one.
        EXPECT_LE(worst, 64) << "an edge pixel far from the SVG's";
        EXPECT_LE(static_cast<double>(total) / (c.w * c.h), 2.0) << "the mean difference";
        SDL_FreeSurface(reference);
        SDL_FreeSurface(svg);
        SDL_FreeSurface(direct);
    }
}

class RasterCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture_ = scratch_.path() / "wide.svg";
        test::putFile(picture_, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 72 36'>"
                                "<rect width='72' height='36' fill='#ff0000'/></svg>");
    }
    // The picture at 144 x 72 through the cache, counting the rasterisations it needed.
    SDL_Surface* draw(RasterCache& cache)
    {
        // The function passed in runs only when the cache has no usable entry, so rasterised_
        // counts the misses. The returned surface belongs to the caller, who frees it.
        return cache.picture(picture_, 144, 72, [this] {
            ++rasterised_;
            return rasteriseSvgFile(picture_, 144, 72);
        });
    }

    test::TempDir scratch_;
    fs::path picture_;
    // Keeps counting across several cache objects within one test.
    int rasterised_ = 0;
};

TEST_F(RasterCacheTest, AKeptPictureIsReadBackInsteadOfRasterised)
{
    RasterCache first(scratch_.path() / "cache");
    SDL_Surface* made = draw(first);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(fs::exists(first.entryPath(picture_, 144, 72)));
    // A later run of the app finds it.
    RasterCache later(scratch_.path() / "cache");
    // A new cache object on the same folder has nothing in memory from the first, so the picture
    // can only have come from the file.
    SDL_Surface* kept = draw(later);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(rasterised_, 1);
    // The freshly made surface may be in another format, so it is converted before the bytes are
    // compared with those read back.
    SDL_Surface* same = SDL_ConvertSurfaceFormat(made, SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_EQ(kept->w, same->w);
    ASSERT_EQ(kept->h, same->h);
    // Row by row, because the two surfaces may pad their rows differently.
    for (int y = 0; y < kept->h; ++y) {
        ASSERT_EQ(std::memcmp(static_cast<std::uint8_t*>(kept->pixels) + y * kept->pitch,
                              static_cast<std::uint8_t*>(same->pixels) + y * same->pitch,
                              static_cast<std::size_t>(kept->w) * 4),
                  0);
    }
    // Another drawing under the same name is another entry.
    test::putFile(picture_, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 72 36'>"
                            "<rect width='72' height='36' fill='#0000ff'/></svg>");
    RasterCache changed(scratch_.path() / "cache");
    SDL_FreeSurface(draw(changed));
    // The path and size are the same as before, so the second rasterisation shows that the
    // picture's content decides too.
    EXPECT_EQ(rasterised_, 2);
    for (SDL_Surface* s : {made, kept, same}) {
        SDL_FreeSurface(s);
    }
}

TEST_F(RasterCacheTest, ADamagedOrForeignEntryIsIgnoredAndWrittenAnew)
{
    const fs::path dir = scratch_.path() / "cache";
    {
        RasterCache cache(dir);
        SDL_FreeSurface(draw(cache));
    }
    // The path depends on the folder, the picture and the size, so any cache object on that folder
    // can give it.
    const fs::path entry = RasterCache(dir).entryPath(picture_, 144, 72);
    const std::string sound = test::fileBytes(entry);
    ASSERT_GT(sound.size(), 40u + 144 * 72 * 4 / 4);
    std::string flipped = sound;
    // Exclusive or with a value other than zero is sure to change the byte. Halfway through the
    // file it falls among the pixels, not in the header.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    std::string otherSize = sound;
    otherSize[16] = static_cast<char>(otherSize[16] + 1); // the asked width
    // Damage of different kinds: wrong length in either direction, right length with changed
    // pixels or a changed header, and right length with foreign content.
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"empty", ""},
        {"cut short", sound.substr(0, sound.size() - 100)},
        {"one byte more", sound + "x"},
        {"a pixel changed", flipped},
        {"made for another size", otherSize},
        {"something else's file", std::string(sound.size(), 'Z')},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        test::putFile(entry, d.bytes);
        const int before = rasterised_;
        RasterCache cache(dir);
        SDL_Surface* s = draw(cache);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 144);
        // Exactly one more rasterisation means the entry was turned down; zero would mean damaged
        // bytes reached the screen.
        EXPECT_EQ(rasterised_, before + 1) << "the bad entry was used";
        SDL_FreeSurface(s);
        // Byte for byte the same as the first time, so writing an entry is repeatable as well.
        EXPECT_EQ(test::fileBytes(entry), sound) << "the entry was not written anew";
    }
}

TEST_F(RasterCacheTest, TheEntriesUsedLongestAgoGoFirstAndNoneIsLargerThanTheDisplay)
{
    const fs::path dir = scratch_.path() / "cache";
    // The size of an entry on disk: 40 bytes of header and four bytes for each of the 10368
    // pixels, 41512 in all. The limits below are multiples of it.
    constexpr std::uintmax_t kEntry = 40 + 144 * 72 * 4;
    // Sends a picture through the cache, frees the surface at once and returns where its entry
    // would be; whether the file exists is for the caller to check.
    const auto keep = [&](RasterCache& cache, const fs::path& picture) {
        SDL_FreeSurface(
            cache.picture(picture, 144, 72, [&] { return rasteriseSvgFile(picture, 144, 72); }));
        return cache.entryPath(picture, 144, 72);
    };
    std::vector<fs::path> pictures;
    for (const char* colour : {"#ff0000", "#00ff00", "#0000ff", "#ffff00"}) {
        // Skips the leading # so that the colour makes a plain file name.
        pictures.push_back(scratch_.path() / (std::string(colour + 1) + ".svg"));
        test::putFile(pictures.back(),
                      std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 72 "
                                  "36'><rect width='72' height='36' fill='") +
                          colour + "'/></svg>");
    }
    // Room for three entries: the fourth pushes out the one used longest ago, which is
    // the second, since the first was read again after it was written.
    RasterCache cache(dir, 3 * kEntry);
    // Over a million pixels, far above the 10368 of these pictures, so that only the total size
    // decides what is removed.
    cache.setLargestEntryPixels(1u << 20);
    const fs::path a = keep(cache, pictures[0]);
    const fs::path b = keep(cache, pictures[1]);
    const fs::path c = keep(cache, pictures[2]);
    // Use is told by file times, and the pause sets the reading below clearly apart from the
    // writing above.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    RasterCache later(dir, 3 * kEntry);
    later.setLargestEntryPixels(1u << 20);
    keep(later, pictures[0]); // read back: a use
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const fs::path d = keep(later, pictures[3]);
    EXPECT_TRUE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(fs::exists(c));
    EXPECT_TRUE(fs::exists(d));

    // The entry just written stays, even where the others read as used later (another
    // copy of the app, a clock set back): it is the one most likely to be asked for next.
    RasterCache spare(scratch_.path() / "spare", 2 * kEntry);
    spare.setLargestEntryPixels(1u << 20);
    const fs::path first = keep(spare, pictures[0]);
    const fs::path second = keep(spare, pictures[1]);
    // Both older entries are dated into the future, so the new one looks oldest of the three. It
    // must survive all the same, and the earlier of the other two goes.
    const auto aDayOn = fs::file_time_type::clock::now() + std::chrono::hours(24);
    fs::last_write_time(first, aDayOn);
    fs::last_write_time(second, aDayOn + std::chrono::hours(1));
    const fs::path fresh = keep(spare, pictures[2]);
    EXPECT_TRUE(fs::exists(fresh)) << "the entry just written was removed";
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));

    // Larger than the display can show: drawn, never kept.
    RasterCache small(scratch_.path() / "small");
    // One pixel fewer than the picture has, the tightest limit that still refuses it.
    small.setLargestEntryPixels(144 * 72 - 1);
    EXPECT_FALSE(fs::exists(keep(small, pictures[0])));
    // Writes held while the window's size changes: drawn, not kept until released.
    RasterCache held(scratch_.path() / "held");
    held.holdWrites(true);
    EXPECT_FALSE(fs::exists(keep(held, pictures[0])));
    held.holdWrites(false);
    EXPECT_TRUE(fs::exists(keep(held, pictures[0])));
}

TEST_F(RasterCacheTest, WithoutAWritableFolderPicturesAreStillDrawn)
{
    // A plain file stands where the cache's parent folder should be, so the folder cannot be
    // created, whatever rights the user running the test has.
    test::putFile(scratch_.path() / "file", "not a folder");
    RasterCache cache(scratch_.path() / "file" / "cache");
    for (int i = 0; i < 2; ++i) {
        SDL_Surface* s = draw(cache);
        ASSERT_NE(s, nullptr);
        SDL_FreeSurface(s);
    }
    // Nothing could be kept, so both drawings had to rasterise; the failure costs time but no
    // picture.
    EXPECT_EQ(rasterised_, 2);
}

} // namespace

TEST(CanvasTest, TranslucentDrawingLooksLikeBlendingWhicheverWayTheSoftwareRendererTakes)
{
    // A window's software renderer draws large translucent fills and textures drawn faded
    // by ways of its own; the pixels must be those of plain blending, only within the
    // rectangle drawn, and the texture must draw as before afterwards.
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, 300, 200, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(window, nullptr);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(window);
    ASSERT_NE(sdl, nullptr);
    constexpr int kW = 90;
    constexpr int kH = 70;
    std::vector<std::uint32_t> pixels(kW * kH);
    // 6300 pixels run through the 256 opacities more than 24 times, so each one is met at many
    // different places.
    for (int i = 0; i < kW * kH; ++i) {
        // Every opacity, in a colour that differs from the background in each channel.
        pixels[i] = (static_cast<std::uint32_t>(i % 256) << 24) | 0xe0c020u;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
    ASSERT_NE(texture, nullptr);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kW * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const CachedTexture cached{texture, kW, kH};
    const std::uint32_t under = 0x204060u;
    auto at = [&](int x, int y) {
        return static_cast<const std::uint32_t*>(window->pixels)[y * window->pitch / 4 + x];
    };
    // Plain blending worked out channel by channel: colour times a plus background times 1 - a.
    // Three steps of tolerance allow for rounding in whole numbers.
    auto expectBlend = [&](int x, int y, std::uint32_t colour, double a) {
        const std::uint32_t p = at(x, y);
        for (int shift : {16, 8, 0}) {
            const double want =
                ((colour >> shift) & 0xff) * a + ((under >> shift) & 0xff) * (1 - a);
            EXPECT_NEAR(static_cast<double>((p >> shift) & 0xff), want, 3)
                << x << ',' << y << " shift " << shift;
        }
    };
    struct Case {
        const char* what;
        std::uint8_t alpha;
        const SDL_Rect* src;
        SDL_Rect dst;
    };
    const SDL_Rect part{10, 5, 70, 60};
    // The target is as large as its source in each case, so no pixel is scaled and every one can
    // be traced back to its origin.
    const Case cases[] = {
        {"faded", 100, nullptr, {17, 23, kW, kH}},
        {"faded, part of it", 180, &part, {150, 100, 70, 60}},
        {"as it stands", 255, nullptr, {200, 10, kW, kH}},
    };
    // One canvas serves all cases, so anything it keeps from an earlier drawing would show up in a
    // later one.
    Canvas canvas(sdl);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_FillRect(window, nullptr, under);
        canvas.copy(cached, c.src, c.dst, c.alpha);
        // SDL may queue drawing commands; the surface can be read only after they have been
        // carried out.
        SDL_RenderFlush(sdl);
        const SDL_Rect from = c.src != nullptr ? *c.src : SDL_Rect{0, 0, kW, kH};
        for (int y = 0; y < window->h; ++y) {
            for (int x = 0; x < window->w; ++x) {
                const int tx = x - c.dst.x;
                const int ty = y - c.dst.y;
                if (tx < 0 || ty < 0 || tx >= c.dst.w || ty >= c.dst.h) {
                    ASSERT_EQ(at(x, y) & 0xffffffu, under) << x << ',' << y;
                    continue;
                }
                // Back from the window to the texture: with the part starting at 10, 5, the
                // target's first pixel is number 5 * 90 + 10 = 460.
                const std::uint32_t p =
                    pixels[static_cast<std::size_t>((from.y + ty) * kW + from.x + tx)];
                // Two opacities multiply, the pixel's and the one asked for: 128 drawn at 100
                // gives 128 / 255 * 100 / 255, about 0.2.
                expectBlend(x, y, p, (p >> 24) / 255.0 * c.alpha / 255.0);
            }
        }
        // Drawing faded may change the texture's blend mode on the way; it has to be back before
        // the next user of the same texture.
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        SDL_GetTextureBlendMode(texture, &mode);
        EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
    }
    // A shade over most of the window, a height that is no whole number of strips, and a
    // small one beside it; then one in another colour.
    for (const auto& [colour, alpha, rect] :
         {std::tuple{Color{0x10, 0x18, 0x28, 0xff}, 238, SDL_Rect{0, 3, 300, 181}},
          std::tuple{Color{0xff, 0xff, 0xff, 0x40}, 255, SDL_Rect{40, 40, 30, 20}},
          std::tuple{Color{0xf9, 0xb2, 0x33, 0xff}, 128, SDL_Rect{-20, 150, 400, 60}}}) {
        SCOPED_TRACE(rect.y);
        SDL_FillRect(window, nullptr, under);
        canvas.fill(colour, static_cast<std::uint8_t>(alpha), rect);
        SDL_RenderFlush(sdl);
        const std::uint32_t rgb = argbOf(colour) & 0xffffffu;
        const double a = colour.a / 255.0 * alpha / 255.0;
        for (int y = 0; y < window->h; ++y) {
            for (int x = 0; x < window->w; ++x) {
                // The last rectangle starts left of the window and ends beyond its right and lower
                // edges. Only pixels of the window are visited, so the overhang just has to be cut
                // off.
                if (x < rect.x || y < rect.y || x >= rect.x + rect.w || y >= rect.y + rect.h) {
                    ASSERT_EQ(at(x, y) & 0xffffffu, under) << x << ',' << y;
                } else {
                    expectBlend(x, y, rgb, a);
                }
            }
        }
    }
    SDL_DestroyTexture(texture);
    // The canvas lives until the end of the test, past the renderer, so its textures must be
    // dropped while the renderer still exists.
    canvas.dropTextures();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(window);
}

// The texts of the first frame are kept as pictures: a later launch draws the same pixels
// from them, and a text changed since is set anew, never taken from the old entry.
TEST_F(RenderTest, FirstFrameTextsComeBackFromTheRasterCacheAndAChangedTextIsSetAnew)
{
    const fs::path cache = dir_ / "cache";
    // Counts the kept texts by the first letter of their file names. Through the error code a
    // folder that does not exist yet gives zero instead of an exception.
    const auto keptTexts = [&] {
        int n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(cache, ec)) {
            n += e.path().filename().string().starts_with("k") ? 1 : 0;
        }
        return n;
    };
    // One run of the app in small: a new surface, renderer and stage renderer each time, so that
    // only the cache folder carries anything over from the run before.
    const auto launch = [&] {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 480, 800, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
        std::vector<std::uint32_t> px;
        {
            StageRenderer stage(r, text_, dir_, cache);
            stage.setTransform(1, 0, 0);
            stage.draw(*root_, true);
            // Carries out the queued drawing, so that the surface is complete when its pixels are
            // copied.
            SDL_RenderPresent(r);
            px.resize(480 * 800);
            for (int y = 0; y < 800; ++y) {
                std::memcpy(&px[static_cast<std::size_t>(y) * 480],
                            static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch, 480 * 4);
            }
        }
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(s);
        return px;
    };
    auto title = addText("Unidad uno", Box{20, 100, 440, 60}, 32);
    addText("Hola", Box{20, 300, 440, 40}, 20);
    const auto first = launch();
    ASSERT_EQ(keptTexts(), 2);
    // The second run must look the same and, as the next check shows, add no entry.
    EXPECT_EQ(launch(), first);
    EXPECT_EQ(keptTexts(), 2);

    title->text = "Unidad dos";
    const auto changed = launch();
    // The new wording adds an entry while the old one stays; the unchanged text finds its own
    // again.
    EXPECT_EQ(keptTexts(), 3);
    EXPECT_NE(changed, first);
    // What a launch without the cache draws for the changed text.
    StagePixels plain = render();
    EXPECT_EQ(changed, plain.argb);
}
