// Where the texts that come and go stand: the meaning (EN on a listen screen, the phrase
// and its meaning after a right answer) covers no answer, no control and no picture on
// any screen, and every meaning of the course wraps inside its own box; the results
// message of every rating leaves room above the button under it.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "backends/sdl/offscreen.h"
#include "backends/sdl/renderer.h"
#include "backends/sdl/sdl_text.h"
#include "content/catalogue.h"
#include "course/phrase_player.h"
#include "course_fixture.h"
#include "lesson/picture_quiz.h"
#include "lesson/rating.h"
#include "lesson/reading_quiz.h"
#include "runtime/timeline.h"

namespace su::test {
namespace {

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    [[nodiscard]] bool meets(const Box& o) const
    {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
};

Box boxOf(const DisplayObject& node)
{
    return {stageX(node), stageY(node), node.width, node.height};
}

bool within(const DisplayObject& node, const DisplayObject& ancestor)
{
    for (const DisplayObject* at = &node; at != nullptr; at = at->parent()) {
        if (at == &ancestor) {
            return true;
        }
    }
    return false;
}

// What the meaning must leave in view: what a tap reaches, and every picture and mark.
bool mustShow(const DisplayObject& node)
{
    const bool wholeStage = node.width >= kStageWidth && node.height >= kStageHeight;
    if (wholeStage || !visibleOnStage(node) || node.alpha <= 0) {
        return false;
    }
    return takesTaps(node) || node.type == NodeType::Image ||
           (node.look && !node.look->image.empty());
}

class MeaningPlacement : public CourseTest {
protected:
    // The meaning showing now, checked against everything else on the stage.
    void expectMeaningCoversNothing(const std::string& screen)
    {
        DisplayObject* meaning = at("meaningText");
        ASSERT_NE(meaning, nullptr) << screen;
        ASSERT_TRUE(visibleOnStage(*meaning)) << screen;
        ++checked_;
        const Box box = boxOf(*meaning);
        session().root().forEach([&](DisplayObject& node) {
            if (&node == meaning || within(node, *meaning) || !mustShow(node)) {
                return;
            }
            EXPECT_FALSE(box.meets(boxOf(node)))
                << "on " << screen << " the meaning covers " << pathOf(node) << " at "
                << stageX(node) << "," << stageY(node);
        });
    }
    int checked_ = 0;
};

TEST_F(MeaningPlacement, TheMeaningCoversNoAnswerControlOrPictureOnAnyScreen)
{
    wait(kSplashOverMs);
    for (int lesson = 1; lesson <= 5; ++lesson) {
        if (frame() != kMainMenuFrame) {
            tap("homeButton");
        }
        startLesson(lesson);
        for (int n = 1; n <= 4; ++n) {
            if (auto* o = at("infoMessage" + std::to_string(n)); o && visibleOnStage(*o)) {
                tap("infoMessage" + std::to_string(n) + ".msgBackLayer");
            }
        }
        for (int k = 1; k <= 4; ++k) {
            wait(kRepeatLockMs);
            tap("meaningButton");
            expectMeaningCoversNothing("listen screen " + std::to_string(k));
            tap(k < 4 ? "nextButton" : "nextToButton");
        }
        for (int q = 0; q < 8; ++q) {
            for (int n = 2; n <= 3; ++n) {
                if (auto* o = at("infoMessage" + std::to_string(n)); o && visibleOnStage(*o)) {
                    tap("infoMessage" + std::to_string(n) + ".msgBackLayer");
                }
            }
            tap("answer2Button"); // wrong first: the tints and marks show too
            tap("answer1Button");
            expectMeaningCoversNothing("question " + std::to_string(q + 1));
            wait(kAnswerWaitMs);
        }
        for (int i = 0; i < 4; ++i) {
            if (auto* o = at("infoMessage4"); o && visibleOnStage(*o)) {
                tap("infoMessage4.msgBackLayer");
            }
            tapWrongStatement();
            tapRightStatement();
            expectMeaningCoversNothing("reading screen " + std::to_string(i + 1));
            wait(kReadingWaitMs);
        }
        ASSERT_EQ(frame(), resultsFrame(lesson));
    }
    EXPECT_EQ(checked_, 5 * 16);
}

// Draws single texts with the course's own fonts, as the window does.
class TextInk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fonts_.ready());
        fonts_.registerFont("Verdana", false, courseContent().fontRegular);
        fonts_.registerFont("Verdana", true, courseContent().fontBold);
    }

    struct Ink {
        int outside = 0;
        int top = INT_MAX, bottom = -1;
    };
    // The pixels a copy of `authored` with `text` inks, at its place on an empty stage.
    Ink inkOf(const NodeState& authored, double x, double y, const std::string& text)
    {
        auto root = std::make_shared<DisplayObject>(NodeType::Clip, "");
        auto copy = std::make_shared<DisplayObject>(authored);
        copy->x = x;
        copy->y = y;
        copy->visible = true;
        copy->text = text;
        root->addChild(copy);
        StagePixels px;
        std::string error;
        EXPECT_TRUE(renderStageToSurface(*root, fonts_, courseContent().dir, px, 1.0, &error))
            << error;
        const std::uint32_t background = 0xff000000u | (std::uint32_t{kStageBackground.r} << 16) |
                                         (std::uint32_t{kStageBackground.g} << 8) |
                                         kStageBackground.b;
        Ink ink;
        for (int py = 0; py < px.height; ++py) {
            for (int pxx = 0; pxx < px.width; ++pxx) {
                if (px.at(pxx, py) == background) {
                    continue;
                }
                if (pxx < x || pxx >= x + copy->width || py < y || py >= y + copy->height) {
                    ++ink.outside;
                }
                ink.top = std::min(ink.top, py);
                ink.bottom = std::max(ink.bottom, py);
            }
        }
        return ink;
    }

    SdlText fonts_;
};

// Each lesson's meanings as the screens show them: EN's English alone on the listen
// screens, the phrase and its English after a right answer (the reading quiz shows the
// same words in its own box).
TEST_F(TextInk, EveryMeaningOfTheCourseWrapsInsideItsOwnBox)
{
    std::vector<const Placement*> boxes;
    int meanings = 0;
    for (int lesson = 1; lesson <= 5; ++lesson) {
        const auto placements = courseContent().lessonInstances(lesson);
        const Placement* reading = nullptr;
        for (const auto& p : placements) {
            if (p.name == "meaningText" && p.text.empty()) {
                reading = &p;
            }
        }
        ASSERT_NE(reading, nullptr) << "lesson " << lesson;
        for (const auto& p : placements) {
            if (p.name != "meaningText" || p.text.empty()) {
                continue;
            }
            ++meanings;
            const Ink own = inkOf(p, p.x, p.y, p.text);
            EXPECT_EQ(own.outside, 0) << "\"" << p.text << "\" leaves its box at " << p.x << ","
                                      << p.y << " (" << p.width << " x " << p.height << ")";
            if (p.text.find(" \u2014 ") != std::string::npos) {
                const Ink read = inkOf(*reading, reading->x, reading->y, p.text);
                EXPECT_EQ(read.outside, 0) << "\"" << p.text << "\" leaves the reading quiz's box";
            }
        }
    }
    EXPECT_EQ(meanings, 5 * 4 * 2);
    // The check sees text that does not fit: the longest meaning in half its box.
    const auto placements = courseContent().lessonInstances(1);
    const auto meaning = std::find_if(placements.begin(), placements.end(), [](const auto& p) {
        return p.name == "meaningText" && !p.text.empty();
    });
    ASSERT_NE(meaning, placements.end());
    NodeState tight = *meaning;
    tight.width = 120;
    tight.height = 20;
    EXPECT_GT(
        inkOf(tight, meaning->x, meaning->y, "Buenas noches. \u2014 Good evening. / Good night.")
            .outside,
        0);
}

} // namespace
} // namespace su::test

namespace su::test {
namespace {

// The results message of every rating, drawn where the results screen shows it, ends at
// least this far above the button under it, and starts below the stars.
constexpr int kRoomAboveButton = 16;

class ResultsMessage : public CourseTest {};

TEST_F(ResultsMessage, EveryRatingsMessageLeavesRoomAboveTheButtonBelowIt)
{
    wait(kSplashOverMs);
    startLesson(1);
    skipWholeLesson();
    for (int n = 2; n <= 4 && frame() != resultsFrame(1); ++n) {
        // Overlays over the quiz took the skips meant for it.
        if (auto* o = at("infoMessage" + std::to_string(n)); o && visibleOnStage(*o)) {
            tap("infoMessage" + std::to_string(n) + ".msgBackLayer");
        }
        while (at("skipButton") != nullptr && frame() != resultsFrame(1)) {
            tap("skipButton");
        }
    }
    ASSERT_EQ(frame(), resultsFrame(1));
    const DisplayObject* message = at("messageLesson");
    const DisplayObject* stars = at("resultStars");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(stars, nullptr);
    // The highest button top under the message, the review's included (it shows whenever
    // there is a mistake to practise).
    double below = kStageHeight;
    for (const char* name : {"reviewButton", "repeatLessonButton", "nextLessonButton"}) {
        if (const DisplayObject* b = at(name)) {
            if (stageY(*b) > stageY(*message)) {
                below = std::min(below, stageY(*b));
            }
        }
    }
    SdlText fonts;
    ASSERT_TRUE(fonts.ready());
    fonts.registerFont("Verdana", false, courseContent().fontRegular);
    fonts.registerFont("Verdana", true, courseContent().fontBold);
    for (const int correct : {0, 3, 6, 8, 10, 12}) {
        const Rating rating = rateEffectiveness(correct);
        auto root = std::make_shared<DisplayObject>(NodeType::Clip, "");
        auto copy = std::make_shared<DisplayObject>(static_cast<const NodeState&>(*message));
        copy->x = stageX(*message);
        copy->y = stageY(*message);
        copy->text = std::string(rating.message);
        root->addChild(copy);
        StagePixels px;
        std::string error;
        ASSERT_TRUE(renderStageToSurface(*root, fonts, courseContent().dir, px, 1.0, &error))
            << error;
        int top = INT_MAX;
        int bottom = -1;
        for (int y = 0; y < px.height; ++y) {
            for (int x = 0; x < px.width; ++x) {
                if ((px.at(x, y) & 0xffffffu) !=
                    ((std::uint32_t{kStageBackground.r} << 16) |
                     (std::uint32_t{kStageBackground.g} << 8) | kStageBackground.b)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(bottom, 0) << correct << " right: nothing drawn";
        EXPECT_GE(below - bottom, kRoomAboveButton)
            << correct << " right (" << rating.message << "): ends at " << bottom
            << ", the button starts at " << below;
        EXPECT_GT(top, stageY(*stars) + stars->height)
            << correct << " right: the message reaches the stars";
    }
}

} // namespace
} // namespace su::test
