// The whole course walked frame by frame: scripted frames, labels, jump targets, the
// controls the scripts address, the spans they must live across, and the assets.

#include <fstream>
#include <iterator>
#include <set>

#include "content/catalogue.h"
#include "course/phrase_player.h"
#include "course_fixture.h"
#include "lesson/picture_quiz.h"
#include "lesson/reading_quiz.h"

namespace su::test {
namespace {

// Builds the set from the frame helpers and not from the timeline, so that the test compares two
// separate sources. With five lessons it holds 2 + 5 * 13 + 5 + 1 = 73 frames: the start and the
// menu; four listen, four question, four reading and one results screen a lesson; the five from
// reset to the one-page glossary; and the review.
std::set<int> expectedScriptedFrames()
{
    std::set<int> frames = {1, kMainMenuFrame};
    for (int n = 1; n <= kLessonCount; ++n) {
        for (int k = 1; k <= 4; ++k) {
            frames.insert({listenFrame(n, k), questionFrame(n, k), readingFrame(n, k)});
        }
        frames.insert(resultsFrame(n));
    }
    for (int f = kResetFrame; f <= kOnePageGlossaryFrame; ++f) {
        frames.insert(f);
    }
    // The day's review comes after the unit's own frames, which stay as they are.
    frames.insert(kReviewFrame);
    return frames;
}

// Both ends count: numbered("answer", 1, 4, "Button") gives answer1Button to answer4Button.
std::vector<std::string> numbered(const std::string& prefix, int from, int to,
                                  const std::string& suffix = "")
{
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) {
        out.push_back(prefix + std::to_string(i) + suffix);
    }
    return out;
}

// The instances each kind of screen must hold for its script, by offset from the base
// frame of each lesson, or by frame number for the screens outside the lessons.
struct Controls {
    const char* screen;
    bool inLessons;
    std::vector<int> frames; // offsets from B(n) when inLessons
    std::vector<std::string> names;
};

// A dotted name is a path, one level a dot. Rows may cover the same frame, and their names then
// add up: listen screens 1 to 3 take their common controls from one row and nextButton from the
// next. A control that a script begins to use has to be added here, or the walk will not notice
// when it is gone.
std::vector<Controls> controlTable()
{
    std::vector<std::string> tiles;
    for (int n = 1; n <= kLessonCount; ++n) {
        const std::string tile = "part" + std::to_string(n);
        tiles.push_back(tile);
        for (const auto& part :
             std::vector<std::string>{tile + "Button", "rightResumeStat", "wrongResumeStat",
                                      "skipResumeStat", "selectedPartArea", "starLvl0", "starLvl1",
                                      "starLvl2", "starLvl3", "starLvl4", "starLvl5"}) {
            tiles.push_back(tile + "." + part);
        }
    }
    std::vector<std::string> menu = {"splashScreen1",  "options_mc",    "options_mc.aboutButton",
                                     "glossaryButton", "exitTopButton", "moreLessonsButton",
                                     "resetButton",    "startButton"};
    menu.insert(menu.end(), tiles.begin(), tiles.end());

    std::vector<std::string> questions = {
        "homeButton",   "okIconMC",     "wrong2IconMC", "wrong3IconMC", "wrong4IconMC",
        "lessonLabel",  "skipButton",   "repeatButton", "infoButton2",  "infoMessage2",
        "infoMessage3", "progressBar2", "progressBar3"};
    const auto answers = numbered("answer", 1, 4, "Button");
    questions.insert(questions.end(), answers.begin(), answers.end());

    std::vector<std::string> reading = {"homeButton", "skipButton", "infoButton3", "infoMessage4"};
    for (const char* family : {"readImage", "readButton", "okIconReadMC", "wrongIconReadMC"}) {
        const auto names = numbered(family, 1, 4);
        reading.insert(reading.end(), names.begin(), names.end());
    }

    std::vector<std::string> credits = {"homeButton"};
    const auto photos = numbered("creditPhoto", 1, 14);
    credits.insert(credits.end(), photos.begin(), photos.end());

    std::vector<std::string> review = {"homeButton",
                                       "reviewProgressText",
                                       "reviewPromptText",
                                       "reviewTick",
                                       "reviewRightTint",
                                       "reviewSpeakerButton",
                                       "reviewSlowButton",
                                       "reviewMeaningText",
                                       "reviewSummary",
                                       "reviewSummary.reviewSummaryText",
                                       "reviewSummary.reviewStreakText",
                                       "reviewSummary.reviewDoneButton"};
    for (const char* family : {"reviewChoice", "reviewCross", "reviewWrongTint"}) {
        const auto names = numbered(family, 1, 4);
        review.insert(review.end(), names.begin(), names.end());
    }

    // Offsets apply to each lesson in turn: question offset 25 in lesson 2, whose base is frame
    // 85, means frame 110.
    return {
        {"main menu", false, {kMainMenuFrame}, menu},
        {"listen screens",
         true,
         {0, 5, 10, 15},
         {"homeButton", "repeatButton", "infoButton", "infoMessage1", "infoMessage1.msgBackLayer",
          "infoMessage1.hideMsgCheckbox"}},
        {"listen screens 1 to 3", true, {0, 5, 10}, {"nextButton"}},
        {"listen screen 4", true, {15}, {"nextToButton"}},
        {"questions", true, {25, 30, 35, 40}, questions},
        {"reading screens", true, {50, 55, 60, 65}, reading},
        {"results",
         true,
         {70},
         {"homeButton", "correctCounterText", "wrongCounterText", "skipCounterText",
          "effectivenessPercentage", "messageLesson", "repeatLessonButton", "nextLessonButton"}},
        {"reset", false, {kResetFrame}, {"homeButton", "yesResetButton", "noResetButton"}},
        {"credits", false, {kCreditsFrame}, credits},
        {"promotion",
         false,
         {kPromoFrame},
         {"homeButton", "homeMiniButton", "androidMarketButton"}},
        {"glossary",
         false,
         {kGalleryFrame},
         {"homeButton", "gallery_items", "gallery_items.imageHolder_275"}},
        {"one-page glossary", false, {kOnePageGlossaryFrame}, {"homeButton", "hintButton"}},
        {"review", false, {kReviewFrame}, review},
    };
}

bool endsWith(const std::string& s, const std::string& tail)
{
    // The length test must come first: the sizes are unsigned, and a tail longer than the name
    // would wrap the start position round to a huge number, at which compare throws.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class CourseContentWalk : public CourseTest {};

TEST_F(CourseContentWalk, TheScriptedFramesAreExactlyTheScreens)
{
    const auto expected = expectedScriptedFrames();
    // Guards the expectation itself: a helper that gave two screens one frame would shrink the
    // set, and the loop below could still agree with it.
    ASSERT_EQ(expected.size(), 73U);
    const auto& timeline = course().timeline();
    EXPECT_EQ(kReviewFrame, 406);
    EXPECT_EQ(timeline.totalFrames(), 406);
    for (int f = 1; f <= timeline.totalFrames(); ++f) {
        // Equality works both ways: a script on a frame outside the set fails just as a screen
        // without one does.
        EXPECT_EQ(timeline.hasScript(f), expected.count(f) == 1) << "frame " << f;
    }
    EXPECT_FALSE(timeline.hasScript(407));
}

TEST_F(CourseContentWalk, EveryLabelNamesItsFrame)
{
    // The lesson labels stand 80 frames apart, lesson n at 5 + 80 * (n - 1), so L3 is 165. The
    // whole map is compared, which makes an extra label fail as well as a wrong one.
    const std::map<std::string, int> labels = {
        {"L1", 5},      {"L2", 85},        {"L3", 165},    {"L4", 245},       {"L5", 325},
        {"about", 402}, {"glossary", 404}, {"reset", 401}, {"promoMsg", 403}, {"review", 406}};
    EXPECT_EQ(course().timeline().labels(), labels);
    for (const auto& [label, target] : labels) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(course().timeline().hasScript(target));
        // Starting each time from the menu keeps a jump that did nothing from passing because the
        // playhead already stood on the target.
        course().timeline().gotoAndStop(kMainMenuFrame);
        ASSERT_TRUE(course().timeline().gotoAndStop(label));
        EXPECT_EQ(frame(), target);
        EXPECT_EQ(course().timeline().currentLabel(), label);
        EXPECT_FALSE(course().timeline().playing());
    }
}

TEST_F(CourseContentWalk, EveryScriptedFrameHoldsTheControlsItsScriptAddresses)
{
    std::map<int, std::vector<std::string>> required;
    for (const auto& c : controlTable()) {
        for (int f : c.frames) {
            if (!c.inLessons) {
                required[f].insert(required[f].end(), c.names.begin(), c.names.end());
                continue;
            }
            for (int n = 1; n <= kLessonCount; ++n) {
                auto& names = required[baseFrame(n) + f];
                names.insert(names.end(), c.names.begin(), c.names.end());
            }
        }
    }
    const auto scripted = expectedScriptedFrames();
    for (int f : scripted) {
        if (f == 1) {
            continue; // the start frame lasts one display frame and addresses nothing
        }
        SCOPED_TRACE("frame " + std::to_string(f));
        course().timeline().gotoAndStop(f);
        ASSERT_EQ(frame(), f);
        // Asked before the loop below, whose operator[] would create an empty entry and so make
        // the frame look listed.
        EXPECT_TRUE(required.count(f)) << "no controls listed for a scripted frame";
        for (const auto& name : required[f]) {
            EXPECT_NE(at(name), nullptr) << name;
        }
        // A script reaches an instance by its name: two with one name on one level would
        // leave it wiring only the first.
        session().root().forEach([](DisplayObject& o) {
            // One set for each parent, so the same name under two different parents is allowed.
            // Unnamed children are passed over, as they cannot be asked for by name.
            std::set<std::string> seen;
            for (const auto& c : o.children()) {
                if (!c->name.empty()) {
                    EXPECT_TRUE(seen.insert(c->name).second) << "two instances " << pathOf(*c);
                }
                if (endsWith(c->name, "Button")) {
                    EXPECT_EQ(c->type, NodeType::Button) << pathOf(*c);
                }
                if (endsWith(c->name, "Text") || c->name == "lessonLabel" ||
                    c->name == "effectivenessPercentage" || c->name == "messageLesson") {
                    EXPECT_EQ(c->type, NodeType::Text) << pathOf(*c);
                }
            }
        });
    }
    // This is frame 85 + 15 = 100. The table can only demand controls, so one that must be absent
    // needs its own check.
    course().timeline().gotoAndStop(baseFrame(2) + 15);
    EXPECT_EQ(at("nextButton"), nullptr) << "listen screen 4 leads on by nextToButton only";
}

// One way through a lesson: each step's trigger and the offset from B(n) where it lands.
struct Step {
    // The trigger is pulled on the screen where the step before landed; landsAt is where the
    // lesson must stand afterwards.
    enum Trigger { Next, NextTo, Right, Skip } trigger;
    int landsAt;
};

// Odd lessons leave question 4 by a right answer in the first pass and by Skip in the
// listening pass, even lessons the other way round, so that every jump of the course is
// taken on the way.
std::vector<Step> lessonWalk(int lesson)
{
    // Sixteen steps: three Next and one NextTo through the listen screens, eight answers or skips
    // for the two passes over offsets 25 to 40, and four more through the reading screens. In
    // lesson 1, question 4 goes back to 25 by a right answer and on to 50 by Skip; in lesson 2 it
    // is Skip first and a right answer second.
    const bool odd = lesson % 2 == 1;
    return {{Step::Next, 5},   {Step::Next, 10},
            {Step::Next, 15},  {Step::NextTo, 25},
            {Step::Right, 30}, {Step::Skip, 35},
            {Step::Right, 40}, {odd ? Step::Right : Step::Skip, 25},
            {Step::Skip, 30},  {Step::Right, 35},
            {Step::Skip, 40},  {odd ? Step::Skip : Step::Right, 50},
            {Step::Right, 55}, {Step::Skip, 60},
            {Step::Right, 65}, {Step::Right, 70}};
}

class LessonWalk : public CourseTest {
protected:
    // `offset` is where the lesson stands before the step, because the same Right means
    // answer1Button on a question and the right statement on a reading screen. Only Right waits
    // afterwards: the move follows an answer after a delay, while the other buttons are expected
    // to jump on the tap.
    void take(Step::Trigger trigger, int offset)
    {
        switch (trigger) {
        case Step::Next:
            tap("nextButton");
            break;
        case Step::NextTo:
            tap("nextToButton");
            break;
        case Step::Skip:
            tap("skipButton");
            break;
        case Step::Right:
            if (offset >= kReadingOffset) {
                tapRightStatement();
            } else {
                tap("answer1Button");
            }
            wait(offset >= kReadingOffset ? kReadingWaitMs : kAnswerWaitMs);
            break;
        }
    }
    // Shared ownership keeps the object's address taken even after the stage drops it. A raw
    // pointer could match a new object built in the same place and hide that the control was made
    // anew.
    std::shared_ptr<DisplayObject> held(const std::string& path)
    {
        auto* o = at(path);
        return o == nullptr ? nullptr : o->shared_from_this();
    }
};

// Holds on to the controls found on the first screen of their span and compares the live ones with
// them after each step. Controls that span several screens must stay the same object with one
// handler; the answer buttons must be new objects for each question.
TEST_F(LessonWalk, EveryJumpLandsOnAScriptedFrameAndControlsLiveAcrossTheirSpans)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        const int b = baseFrame(n);
        course().timeline().gotoAndStop(kMainMenuFrame);
        tap("part" + std::to_string(n) + ".part" + std::to_string(n) + "Button");
        tap("startButton");
        ASSERT_EQ(frame(), b);
        const auto home = held("homeButton");
        const auto next = held("nextButton");
        std::shared_ptr<DisplayObject> skip;
        std::vector<std::shared_ptr<DisplayObject>> reads;
        std::vector<std::shared_ptr<DisplayObject>> answerSets;
        int offset = 0;
        for (const auto& step : lessonWalk(n)) {
            take(step.trigger, offset);
            offset = frame() - b;
            SCOPED_TRACE("offset " + std::to_string(offset));
            ASSERT_EQ(offset, step.landsAt);
            ASSERT_TRUE(course().timeline().hasScript(frame()));

            EXPECT_EQ(at("homeButton"), home.get()) << "the lesson's Home button was made anew";
            // The exact list matters: a screen that wired the kept button again would leave two
            // entries, and one tap would act twice.
            EXPECT_EQ(home->click.names(), std::vector<std::string>{"homeButtonClick"});
            if (offset <= 10) {
                EXPECT_EQ(at("nextButton"), next.get());
                EXPECT_EQ(next->click.names(), std::vector<std::string>{"nextButtonOutClick"});
            }
            if (offset >= kQuestionOffset && offset < kResultsOffset) {
                // Caught on the first question, offset 25, and expected to last through the final
                // reading screen at 65, both question passes included.
                if (!skip) {
                    skip = held("skipButton");
                }
                EXPECT_EQ(at("skipButton"), skip.get());
                EXPECT_EQ(skip->click.names(), std::vector<std::string>{"skipButtonOutClick"});
            }
            if (offset >= kQuestionOffset && offset < kReadingOffset) {
                // Offset 35 gives (35 - 25) / 5 + 1 = 3. The handlers of question 1 carry no
                // number and the later ones carry q - 1, so question 3 expects
                // answer1Button2OutClick on the first button.
                const int q = (offset - kQuestionOffset) / kScreenStep + 1;
                const auto answer = held("answer1Button");
                // All earlier ones are kept, not just the last, so question 1 of the second pass
                // is also told apart from question 1 of the first.
                for (const auto& earlier : answerSets) {
                    EXPECT_NE(answer, earlier) << "question " << q << " kept an answer button";
                }
                answerSets.push_back(answer);
                for (int button = 1; button <= 4; ++button) {
                    const std::string suffix = q == 1 ? "" : std::to_string(q - 1);
                    EXPECT_EQ(at("answer" + std::to_string(button) + "Button")->click.names(),
                              std::vector<std::string>{"answer" + std::to_string(button) +
                                                       "Button" + suffix + "OutClick"});
                }
            }
            if (offset >= kReadingOffset && offset < kResultsOffset) {
                // The four reading buttons stay the same objects over all four screens. The count
                // of one click handler shows that each screen replaces the handler of the one
                // before instead of adding to it.
                if (reads.empty()) {
                    for (int k = 1; k <= 4; ++k) {
                        reads.push_back(held("readButton" + std::to_string(k)));
                    }
                }
                for (int k = 1; k <= 4; ++k) {
                    EXPECT_EQ(at("readButton" + std::to_string(k)), reads[k - 1].get());
                    EXPECT_EQ(reads[k - 1]->click.size(), 1U);
                }
            }
        }
        EXPECT_EQ(answerSets.size(), 8U);
    }
}

// Collects what a learner could read at this moment, leaving out text nodes that are present but
// hidden. Being a set, it says whether a text shows, not how often.
std::set<std::string> visibleTexts(DisplayObject& root)
{
    std::set<std::string> out;
    root.forEach([&out](DisplayObject& o) {
        if (o.type == NodeType::Text && visibleOnStage(o)) {
            out.insert(displayText(o));
        }
    });
    return out;
}

TEST_F(LessonWalk, ListenScreenAndQuestionShowTheSameTextAndPlayTheSameSound)
{
    const auto& catalogue = courseContent().catalogue;
    for (int n = 1; n <= kLessonCount; ++n) {
        SCOPED_TRACE("lesson " + std::to_string(n));
        course().timeline().gotoAndStop(kMainMenuFrame);
        tap("part" + std::to_string(n) + ".part" + std::to_string(n) + "Button");
        tap("startButton");
        // Takes off the record whatever the menu taps played, since the comparisons below expect
        // the phrase's sound and nothing else.
        sounds();
        for (int k = 1; k <= 4; ++k) {
            const auto& phrase = catalogue.phrase(n, k);
            ASSERT_EQ(frame(), listenFrame(n, k));
            wait(kPhraseDelayMs);
            EXPECT_EQ(sounds(), std::vector<std::string>{phrase.sound}) << "listen " << k;
            EXPECT_TRUE(visibleTexts(session().root()).count(phrase.text)) << phrase.text;
            tap(k < 4 ? "nextButton" : "nextToButton");
        }
        for (int pass = 1; pass <= 2; ++pass) {
            for (int k = 1; k <= 4; ++k) {
                SCOPED_TRACE("pass " + std::to_string(pass) + ", question " + std::to_string(k));
                const auto& phrase = catalogue.phrase(n, k);
                ASSERT_EQ(frame(), questionFrame(n, k));
                ASSERT_NE(at("lessonLabel"), nullptr);
                EXPECT_EQ(at("lessonLabel")->text, phrase.text);
                // The second pass is by ear alone: the label still holds the phrase's text but
                // must not be visible.
                EXPECT_EQ(visibleOnStage(*at("lessonLabel")), pass == 1);
                wait(kPhraseDelayMs);
                EXPECT_EQ(sounds(), std::vector<std::string>{phrase.sound});
                tap("answer1Button");
                wait(kAnswerWaitMs);
                // Drops the sounds made by the answer, which would otherwise be counted with the
                // next question's phrase.
                sounds();
            }
        }
    }
}

TEST(CourseCatalogue, TwentyPhrasesNoneInTwoLessonsEachWithItsOwnSound)
{
    const auto& catalogue = courseContent().catalogue;
    ASSERT_EQ(catalogue.lessonCount(), kLessonCount);
    std::set<std::string> texts;
    std::set<std::string> sounds;
    for (int n = 1; n <= kLessonCount; ++n) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            const auto& p = catalogue.phrase(n, k);
            SCOPED_TRACE(p.text);
            EXPECT_TRUE(texts.insert(p.text).second) << "in two places";
            EXPECT_TRUE(sounds.insert(p.sound).second) << "sound used twice";
            const std::set<std::string> pictures(p.distractors.begin(), p.distractors.end());
            EXPECT_EQ(pictures.size(), 3U);
            EXPECT_FALSE(pictures.count(p.picture)) << "the right picture is a distractor";
            EXPECT_FALSE(p.text.empty());
        }
    }
    EXPECT_EQ(texts.size(), 20U);
    auto assets = catalogue.soundAssets();
    // Twenty phrases, five other forms with the recording of both forms, two chimes.
    EXPECT_EQ(assets.size(), 32U);
    const std::set<std::string> unique(assets.begin(), assets.end());
    // The count survives the move into a set, so no sound is listed twice: 20 + 5 * 2 + 2 = 32.
    EXPECT_EQ(unique.size(), 32U);
    EXPECT_TRUE(unique.count(kRightSound));
    EXPECT_TRUE(unique.count(kWrongSound));
}

// A copy of the content folder that a test may break.
class ContentCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // googletest builds a new fixture for each test, so a test starts from a whole copy
        // whatever the one before did to its own.
        std::filesystem::copy(SU_SOURCE_CONTENT_DIR, dir_.path() / "content",
                              std::filesystem::copy_options::recursive);
    }
    std::filesystem::path root() const { return dir_.path() / "content"; }
    TempDir dir_;
};

TEST_F(ContentCopy, AMissingFileStopsTheLoadAndIsNamed)
{
    std::string error;
    // The untouched copy has to load first; otherwise a failure below could come from something
    // other than the file taken away.
    ASSERT_TRUE(loadCourseContent(root(), error).has_value()) << error;
    // Without a system font finder, nothing stands in for a font the folder has lost.
    for (const std::string file :
         {"pictures/see_you_tomorrow.svg", "pictures/home.svg", "pictures/star_empty.svg",
          "sounds/hola.wav", "sounds/wrong.wav", "fonts/DejaVuSans-Bold.ttf", "course.json",
          "credits.json", "glossary.json", "layout/screens.json", "layout/lesson.json"}) {
        SCOPED_TRACE(file);
        const auto path = root() / file;
        const auto kept = dir_.path() / "kept";
        // Moved aside, not deleted, and put back at the end of the round, so that just one file is
        // missing at a time. The message is cleared because a name left from an earlier round
        // could pass the check.
        std::filesystem::rename(path, kept);
        error.clear();
        EXPECT_FALSE(loadCourseContent(root(), error).has_value());
        EXPECT_NE(error.find(path.filename().string()), std::string::npos) << error;
        std::filesystem::rename(kept, path);
    }
}

TEST_F(ContentCopy, AFontTheFolderLeavesOutIsAskedOfTheSystemByFamilyAndWeight)
{
    const auto system = dir_.path() / "system";
    std::filesystem::create_directories(system);
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        std::filesystem::rename(root() / "fonts" / font, system / font);
    }
    std::vector<std::pair<std::string, bool>> asked;
    const SystemFontFinder finder = [&](const std::string& family, bool bold) {
        asked.emplace_back(family, bold);
        return std::optional<std::string>(
            (system / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf")).string());
    };
    std::string error;
    const auto content = loadCourseContent(root(), error, finder);
    ASSERT_TRUE(content.has_value()) << error;
    EXPECT_EQ(content->fontRegular, (system / "DejaVuSans.ttf").string());
    EXPECT_EQ(content->fontBold, (system / "DejaVuSans-Bold.ttf").string());
    const std::vector<std::pair<std::string, bool>> expected = {{"DejaVu Sans", false},
                                                                {"DejaVu Sans", true}};
    EXPECT_EQ(asked, expected);

    // A system without the family: the message names the missing file and the family.
    error.clear();
    // Both fonts are still missing and this finder finds neither. The message is expected to name
    // the regular one, which is asked for first.
    EXPECT_FALSE(loadCourseContent(root(), error, [](const std::string&, bool) {
                     return std::optional<std::string>();
                 }).has_value());
    EXPECT_NE(error.find("fonts/DejaVuSans.ttf"), std::string::npos) << error;
    EXPECT_NE(error.find("DejaVu Sans"), std::string::npos) << error;
}

TEST_F(ContentCopy, ASoundsHeaderCountsWhereverItStandsInTheFirst64KiB)
{
    // A sound of a quarter second whose format and data chunks stand after a chunk of
    // other data of `skip` bytes, placed before the format or between it and the data.
    const auto wav = [](std::size_t skip, bool beforeFormat) {
        // RIFF numbers are stored lowest byte first: 22050, which is 0x5622, becomes the bytes 22
        // 56 00 00.
        const auto u32 = [](std::uint32_t v) {
            return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                               static_cast<char>((v >> 16) & 0xff),
                               static_cast<char>((v >> 24) & 0xff)};
        };
        // The length 4 is spelled out because the literals contain zero bytes, at which a plain C
        // string would end. The fields say PCM, one channel, 22050 samples a second, 44100 bytes a
        // second, 2 bytes a sample, 16 bits; 11025 bytes of data then last 0.25 s.
        const std::string fmt = "fmt " + u32(16) + std::string("\x01\x00\x01\x00", 4) + u32(22050) +
                                u32(44100) + std::string("\x02\x00\x10\x00", 4);
        const std::string other =
            "LIST" + u32(static_cast<std::uint32_t>(skip)) + std::string(skip, 'x');
        const std::string data = "data" + u32(11025) + std::string(11025, '\0');
        // Chunks are padded to an even length and 11025 is odd, hence the extra byte, which the
        // data chunk's own size does not count. The skips used below are even and need none.
        const std::string body =
            "WAVE" + (beforeFormat ? other + fmt : fmt + other) + data + std::string(1, '\0');
        return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
    };
    struct Case {
        std::size_t skip;
        bool beforeFormat;
        bool loads;
    };
    // After a skip of 10000 the data chunk starts at byte 12 + 24 + 8 + 10000 = 10044, well inside
    // the first 65536; with 70000 it starts at 70044, beyond them. The order decides only whether
    // the format chunk lies beyond them too.
    for (const Case c : {Case{0, false, true}, Case{10000, true, true}, Case{10000, false, true},
                         Case{70000, true, false}, Case{70000, false, false}}) {
        SCOPED_TRACE(std::to_string(c.skip) + (c.beforeFormat ? " before" : " after"));
        putFile(root() / "sounds" / "hola.wav", wav(c.skip, c.beforeFormat));
        std::string error;
        EXPECT_EQ(loadCourseContent(root(), error).has_value(), c.loads) << error;
        if (!c.loads) {
            EXPECT_NE(error.find("hola.wav"), std::string::npos) << error;
        }
    }
}

} // namespace
} // namespace su::test

namespace su::test {
namespace {

TEST_F(ContentCopy, GlossaryEntriesNameTheirPhrasesSoundsOrNone)
{
    std::string error;
    auto content = loadCourseContent(root(), error);
    ASSERT_TRUE(content.has_value()) << error;
    ASSERT_EQ(content->glossarySounds.size(), 20U);
    EXPECT_EQ(content->glossarySounds.front(), "hola");
    EXPECT_EQ(content->glossarySounds.back(), "adios");

    const auto file = root() / "glossary.json";
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The stream is a temporary, closed at the end of the statement, so the whole text is written
    // out before the next load reads it.
    const auto rewrite = [&file](const std::string& to) { std::ofstream(file) << to; };
    const std::string hola = "\"sound\": \"hola\"";
    // The first match is taken as the first entry's, which is why the checks look at front(). The
    // position stays valid for each altered copy, as each is made anew from the unchanged text.
    const auto at = text.find(hola);
    ASSERT_NE(at, std::string::npos);

    // An entry without a sound is silent; one naming a sound no phrase has stops the load.
    std::string silent = text;
    // Another member takes the place of the sound, so the commas around it still fit and the JSON
    // stays well formed.
    silent.replace(at, hola.size(), "\"note\": \"\"");
    rewrite(silent);
    content = loadCourseContent(root(), error);
    ASSERT_TRUE(content.has_value()) << error;
    EXPECT_EQ(content->glossarySounds.front(), "");

    for (const char* sound : {"hola_slow", "right", "nonesuch"}) {
        std::string broken = text;
        broken.replace(at, hola.size(), std::string("\"sound\": \"") + sound + "\"");
        rewrite(broken);
        error.clear();
        EXPECT_FALSE(loadCourseContent(root(), error).has_value()) << sound;
        EXPECT_NE(error.find("glossary.json"), std::string::npos) << error;
        EXPECT_NE(error.find(sound), std::string::npos) << error;
    }
}

} // namespace
} // namespace su::test
