// Every screen a learner reaches, read from its display list as it stands: each text
// against what is drawn behind it, the things that must be seen (the lesson's progress
// track and its steps, empty stars, the checkbox, the focus ring) against theirs, and every
// control a tap reaches for its size. The thresholds are those of WCAG 2.2 AA: 4.5:1 for
// text, 3:1 for large text (24 px, or 18.7 px bold) and for what must be seen, 44 × 44 for a
// tap target. The test prints the table of what it measured.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/focus.h"
#include "backends/sdl/renderer.h"
#include "content/catalogue.h"
#include "course/phrase_player.h"
#include "course_fixture.h"
#include "lesson/picture_quiz.h"
#include "lesson/reading_quiz.h"
#include "platform/calendar.h"

namespace su::test {
namespace {

// Channels run from 0 to 1 and stay unrounded through every blend; only hex() rounds them, for
// printing and for the keys.
struct Rgb {
    double r = 0, g = 0, b = 0;
};

// Drops the colour's own alpha, so a caller that needs it has to pass it to over() separately.
Rgb rgb(const Color& c)
{
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0};
}

// `top` at `alpha` over `below`.
Rgb over(const Rgb& top, double alpha, const Rgb& below)
{
    // The result is opaque: white at alpha 0.5 over black gives 0.5 in each channel.
    return {top.r * alpha + below.r * (1 - alpha), top.g * alpha + below.g * (1 - alpha),
            top.b * alpha + below.b * (1 - alpha)};
}

// WCAG relative luminance: each channel is made linear first, then weighted. The weights add up to
// 1, so white gives 1 and black gives 0.
double luminance(const Rgb& c)
{
    const auto lin = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// The order of the two colours does not matter, as the lighter one always goes on top. Equal
// colours give 1, black on white gives 1.05 / 0.05 = 21.
double contrast(const Rgb& a, const Rgb& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string hex(const Rgb& c)
{
    // Room for the hash sign, six digits and the closing zero. Channels above 1 would need more
    // digits and be cut off.
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)),
                  static_cast<int>(std::lround(c.b * 255)));
    return out;
}

// The colour of pictures that show a state, as the content pipeline draws them.
const std::map<std::string, Color> kStatePictures{
    {"star_empty", Color{0xe1, 0xe8, 0xed, 0xff}},
    {"star", Color{0xff, 0xac, 0x33, 0xff}},
};

// Multiplies alpha up the parent chain, so a node at 0.5 inside a parent at 0.5 shows at 0.25. One
// hidden ancestor makes the whole branch 0.
double shownAlpha(const DisplayObject& node)
{
    double alpha = 1;
    for (const DisplayObject* at = &node; at != nullptr; at = at->parent()) {
        if (!at->visible) {
            return 0;
        }
        alpha *= at->alpha;
    }
    return alpha;
}

// Left and top edges count as inside, right and bottom do not, so a point on the border between
// two touching boxes belongs to just one of them.
bool inside(const DisplayObject& node, double x, double y)
{
    const double left = stageX(node);
    const double top = stageY(node);
    return x >= left && x < left + node.width && y >= top && y < top + node.height;
}

// One measured pair. The colours are kept as text for the table, while the ratio comes from the
// unrounded values.
struct Row {
    std::string screen, what, fg, bg, kind;
    double measured = 0, needed = 0;
};

// Collects while the test walks through the screens and judges nothing until the end, so one poor
// colour does not hide the ones after it.
class ContrastAndSizes : public CourseTest {
protected:
    // What the stage shows at (x, y) once everything drawn before `upTo` is drawn, and
    // `upTo` itself when `withItself` (a button's caption lies on its own fill).
    Rgb behind(const DisplayObject* upTo, bool withItself, double x, double y)
    {
        // The stage's own colour is the base, so a point that no box covers still has something to
        // be compared with.
        Rgb colour = rgb(kStageBackground);
        // The callback cannot end the walk, so this flag makes it ignore every node after `upTo`.
        // This relies on forEach visiting nodes in the order they are drawn.
        bool reached = false;
        session().root().forEach([&](DisplayObject& node) {
            if (reached) {
                return;
            }
            if (&node == upTo) {
                reached = true;
                if (!withItself) {
                    return;
                }
            }
            const double alpha = shownAlpha(node);
            // Only filled boxes that cover the point change the colour; strokes, text and pictures
            // leave it as it is.
            if (alpha <= 0 || !node.look || !node.look->fill || !inside(node, x, y)) {
                return;
            }
            const Color fill = *node.look->fill;
            // The fill's own alpha and the node's inherited alpha both count: a fill with alpha
            // 128 on a node shown at 0.5 covers about a quarter.
            colour = over(rgb(fill), alpha * fill.a / 255.0, colour);
        });
        return colour;
    }

    void row(const std::string& screen, const DisplayObject& node, const std::string& kind,
             const Rgb& fg, const Rgb& bg, double needed)
    {
        const std::string what = pathOf(node).empty() ? std::string("(unnamed)") : pathOf(node);
        // The screen is left out of the key, so a pair that returns on a later screen is listed
        // under the first one only. The same node in a new colour makes a new row.
        const std::string key = what + "|" + kind + "|" + hex(fg) + "|" + hex(bg);
        if (!seen_.emplace(key, true).second) {
            return;
        }
        rows_.push_back({screen, what, hex(fg), hex(bg), kind, contrast(fg, bg), needed});
    }

    // Bold text at 20 px needs 3.0, regular text at 20 px needs 4.5, and at 24 px both need 3.0.
    static double textNeeds(double size, bool bold)
    {
        return size >= 24 || (bold && size >= 18.7) ? 3.0 : 4.5;
    }

    // Reads everything the stage shows now.
    void measure(const std::string& screen)
    {
        // `screen` is only a label for the rows. What gets read is the state at the moment of the
        // call, so call this before the tap or wait that changes it.
        DisplayObject& root = session().root();
        root.forEach([&](DisplayObject& node) {
            const double alpha = shownAlpha(node);
            // Nodes that are hidden or as good as transparent would only add rows for things
            // nobody sees.
            if (alpha <= 0.01) {
                return;
            }
            // The background is sampled at one point, the middle of the node, and that stands for
            // the whole node.
            const double cx = stageX(node) + node.width / 2;
            const double cy = stageY(node) + node.height / 2;
            if (node.type == NodeType::Text && !node.text.empty()) {
                // The node's own fill is included because the text is drawn on top of it.
                const Rgb bg = behind(&node, true, cx, cy);
                // Faded text is measured as it appears: black at alpha 0.5 on white counts as mid
                // grey, about 4:1 and not 21:1.
                row(screen, node, "text " + std::to_string(node.format.size) + "px",
                    over(rgb(node.format.color), alpha, bg), bg,
                    textNeeds(node.format.size, node.format.bold));
            }
            if (node.look) {
                // Paragraphs of one node can differ in size, weight and colour, so each is held to
                // its own threshold.
                for (const auto& p : node.look->paragraphs) {
                    if (p.text.empty()) {
                        continue;
                    }
                    const Rgb bg = behind(&node, true, cx, cy);
                    row(screen, node,
                        std::string("text ") + std::to_string(p.size) + "px" +
                            (p.bold ? " bold" : ""),
                        over(rgb(p.color), alpha, bg), bg, textNeeds(p.size, p.bold));
                }
            }
            if (node.type == NodeType::Checkbox) {
                // Sampled 14 px in from the left edge and not in the middle. The label below is
                // compared with this same colour.
                const Rgb bg = behind(&node, false, stageX(node) + 14, cy);
                // The box is taken to be white here; its colour is not read from the node.
                row(screen, node, "checkbox", over(Rgb{1, 1, 1}, alpha, bg), bg, 3);
                if (!node.label.empty()) {
                    row(screen, node, "label " + std::to_string(node.labelFormat.size) + "px",
                        over(rgb(node.labelFormat.color), alpha, bg), bg,
                        textNeeds(node.labelFormat.size, node.labelFormat.bold));
                }
            }
            if (node.type == NodeType::Image && node.look) {
                // The pixels of a picture are not read, so its colour comes from the table by
                // name, and a picture that is not in the table is not measured.
                if (auto it = kStatePictures.find(node.look->image); it != kStatePictures.end()) {
                    const Rgb bg = behind(&node, false, cx, cy);
                    row(screen, node, "picture " + it->first, over(rgb(it->second), alpha, bg), bg,
                        3);
                }
            }
            // A box that shows progress: its edge against what is around it, its filling
            // against the box.
            if (node.name.rfind("lessonProgress", 0) == 0 && node.look) {
                // Leaves out the box's own fill, so that the edge is compared with what surrounds
                // it. Without a stroke the fill itself counts as the edge.
                const Rgb outside = behind(&node, false, cx, cy);
                const Rgb edge =
                    node.look->stroke ? rgb(*node.look->stroke) : rgb(*node.look->fill);
                row(screen, node, "progress track", edge, outside, 3);
            }
            // rfind with position 0 tests for a prefix, so step1 and step2 both match. The parent
            // check keeps out nodes elsewhere whose names also begin with step.
            if (node.name.rfind("step", 0) == 0 && node.parent() != nullptr &&
                node.parent()->name == "lessonProgress" && node.look && node.look->fill) {
                const Rgb track = behind(&node, false, cx, cy);
                row(screen, node, "progress step", over(rgb(*node.look->fill), alpha, track), track,
                    3);
            }
        });
        // Every control a tap reaches: its size, and its focus ring against what is
        // around it (the white ring, or the dark one inside it where the white is on a
        // light card).
        for (DisplayObject* control : focusOrder(root)) {
            // Stored on each call without looking at seen_, so a control that changes size between
            // screens is checked every time.
            sizes_.push_back({screen, pathOf(*control), control->width, control->height});
            const FocusRingShape ring = focusRingShape(*control);
            // The middle of the ring's left stroke, halfway down: a point on the ring itself, not
            // on the control's centre.
            const double rx = ring.x + ring.strokeWidth / 2;
            const double ry = ring.y + ring.height / 2;
            const Rgb around = behind(control, false, rx, ry);
            const double white = contrast(rgb(kFocusRingColor), around);
            // The dark ring is compared with the control's own fill, the white one with what was
            // drawn before the control. The better of the two ratios counts.
            const double dark = contrast(rgb(kFocusRingGapColor),
                                         behind(control, true, cx(*control), cy(*control)));
            // No colours in this key, so each path gets one ring row, from the first screen where
            // it can take the focus.
            const std::string key = pathOf(*control) + "|ring";
            if (seen_.emplace(key, true).second) {
                rows_.push_back({screen, pathOf(*control), "#ffffff", hex(around), "focus ring",
                                 std::max(white, dark), 3});
            }
        }
    }
    // The loop over the controls calls these two; inside the node walk above, local numbers with
    // the same names hide them.
    static double cx(const DisplayObject& c) { return stageX(c) + c.width / 2; }
    static double cy(const DisplayObject& c) { return stageY(c) + c.height / 2; }

    void dismissOverlayAndMeasure(const std::string& screen)
    {
        // An overlay that is absent or hidden is passed over, so this can be called before any
        // screen. A visible one is measured before the tap, while it still covers the screen.
        for (int n = 1; n <= 4; ++n) {
            const std::string overlay = "infoMessage" + std::to_string(n);
            if (auto* o = at(overlay); o != nullptr && visibleOnStage(*o)) {
                measure(screen + ", instructions");
                tap(overlay + ".msgBackLayer");
            }
        }
    }

    struct Size {
        std::string screen, what;
        double width, height;
    };
    std::vector<Row> rows_;
    std::vector<Size> sizes_;
    // Used as a set; the value is always true. It lives as long as the fixture, so repeats are
    // dropped across all screens.
    std::map<std::string, bool> seen_;
};

// One long walk in which each step starts from the screen the last one left, so steps cannot be
// moved or dropped on their own. The wrong answers given on the way are needed later, for the
// review sheet and for the next day's card.
TEST_F(ContrastAndSizes, EveryScreenMeetsWcagAaContrastAndTargetSizes)
{
    // On a day of its own, so that the next day brings the review of its mistakes.
    relaunchOn(*parseDate("2027-01-04"));
    wait(kSplashOverMs);
    measure("main menu");
    key(kMenuKeyCode);
    measure("options menu");
    key(kMenuKeyCode);
    tap("resetButton");
    measure("reset");
    tap("noResetButton");
    tap("glossaryButton");
    measure("glossary");
    tap("homeButton");
    session().keys.deliverKeyUp(kMenuKeyCode);
    tap("options_mc.aboutButton");
    measure("credits");
    tap("homeButton");

    startLesson(1);
    dismissOverlayAndMeasure("listen");
    measure("listen");
    wait(kRepeatLockMs);
    tap("meaningButton");
    measure("listen, meaning");
    for (int k = 1; k <= 3; ++k) {
        tap("nextButton");
    }
    tap("nextToButton");
    // Two passes of four questions, then four reading screens: the same twelve screens that the
    // second lesson skips further down.
    for (int pass = 0; pass < 2; ++pass) {
        for (int q = 1; q <= 4; ++q) {
            const std::string screen = pass == 0 ? "question" : "listening pass";
            dismissOverlayAndMeasure(screen);
            measure(screen);
            // The first tap is wrong and the second right, so one measurement sees both marks and
            // the mistake is left for the review.
            tap("answer2Button");
            tap("answer1Button");
            // Has to come before the wait, after which the next question is up.
            measure(screen + ", answered");
            wait(kAnswerWaitMs);
        }
    }
    for (int i = 1; i <= 4; ++i) {
        dismissOverlayAndMeasure("reading");
        measure("reading");
        tapWrongStatement();
        tapRightStatement();
        measure("reading, answered");
        wait(kReadingWaitMs);
    }
    // Stops here if the walk went astray, as the measurements after it would carry the wrong
    // screen names.
    ASSERT_EQ(frame(), resultsFrame(1));
    measure("results");
    tap("reviewButton");
    measure("review");
    tap("reviewSheet.reviewQuizButton");
    measure("review, question");
    tap("reviewSheet.reviewDoneButton");
    tap("homeButton");
    measure("main menu, with scores");
    tap("part5.part5Button");
    tap("startButton");
    for (int k = 1; k <= 3; ++k) {
        tap("nextButton");
    }
    tap("nextToButton");
    // Eight questions and four reading screens skipped, which leads to results with no right
    // answer. Overlays are closed first so that the skip button can be tapped.
    for (int i = 0; i < 12; ++i) {
        for (int n = 2; n <= 4; ++n) {
            if (auto* o = at("infoMessage" + std::to_string(n)); o && visibleOnStage(*o)) {
                tap("infoMessage" + std::to_string(n) + ".msgBackLayer");
            }
        }
        tap("skipButton");
    }
    measure("results, nothing right");
    tap("nextLessonButton");
    ASSERT_EQ(frame(), kPromoFrame);
    measure("promotion");
    // The same course a day later: yesterday's mistakes are now due, which brings up the review
    // card tapped below.
    relaunchOn(*parseDate("2027-01-05"));
    wait(kSplashOverMs);
    measure("main menu, review due");
    tap("reviewCard.reviewCardButton");
    wait(kPhraseDelayMs + 200);
    measure("review of the day");
    tap("reviewChoice1");
    measure("review of the day, answered");

    std::printf("%-24s %-44s %-18s %-8s %-8s %7s %6s\n", "screen", "what", "kind", "colour",
                "behind", "ratio", "needs");
    // The whole table is printed before the first check, so a failing run still shows every value.
    for (const auto& r : rows_) {
        // The small allowance keeps a ratio that is exactly on the threshold from failing through
        // rounding; the check below uses the same one.
        std::printf("%-24s %-44s %-18s %-8s %-8s %7.2f %6.1f%s\n", r.screen.c_str(), r.what.c_str(),
                    r.kind.c_str(), r.fg.c_str(), r.bg.c_str(), r.measured, r.needed,
                    r.measured + 1e-9 < r.needed ? "  BELOW" : "");
    }
    for (const auto& r : rows_) {
        EXPECT_GE(r.measured + 1e-9, r.needed)
            << r.what << " (" << r.kind << ") on " << r.screen << ": " << r.fg << " on " << r.bg;
    }
    std::printf("\n%-24s %-44s %6s %6s\n", "screen", "tap target", "width", "height");
    std::map<std::string, bool> listed;
    for (const auto& s : sizes_) {
        // This only shortens the printout: the same control at the same size is listed once, while
        // the two checks below run for every stored size.
        if (listed.emplace(s.what + std::to_string(s.width) + std::to_string(s.height), true)
                .second) {
            std::printf("%-24s %-44s %6.0f %6.0f%s\n", s.screen.c_str(), s.what.c_str(), s.width,
                        s.height, s.width < 44 || s.height < 44 ? "  BELOW" : "");
        }
        EXPECT_GE(s.width, 44) << s.what << " on " << s.screen;
        EXPECT_GE(s.height, 44) << s.what << " on " << s.screen;
    }
}

} // namespace
} // namespace su::test
