#include "shell/course_timeline.h"

#include <stdexcept>
#include <string>

#include "content/catalogue.h"

namespace su {

CourseTimeline::CourseTimeline(Platform& platform, const CourseContent& content)
    : platform_(platform), content_(content), timeline_(platform.scheduler, content.frames.total()),
      context_(platform, content, timeline_), lesson_(context_), phrase_(context_),
      navigation_(context_, lesson_), screens_(context_, lesson_, phrase_, navigation_)
{
    if (const auto problems = screenListProblems(content_); !problems.empty()) {
        throw std::runtime_error(problems.front());
    }
    const int lessons = content_.frames.lessonCount;
    for (int n = 1; n <= lessons; ++n) {
        timeline_.addLabel(lessonLabel(n), baseFrame(n));
    }

    for (const auto& placement : content_.instances) {
        timeline_.addInstance(placement);
    }
    // The other lessons' screens are read from their template when first needed.
    if (content_.lessonInstances) {
        for (int n = 2; n <= lessons; ++n) {
            timeline_.addInstancesLater(baseFrame(n), baseFrame(n) + content_.lessonFrameCount - 1,
                                        [this, n] { return content_.lessonInstances(n); });
        }
    }
    // The main menu shows the review card only while phrases are due, and the streak from
    // its second day; the rest of the time they are not on stage at all.
    timeline_.makeOnlyWhen("reviewCard",
                           [this] { return !context_.review().duePhrases().empty(); });
    timeline_.makeOnlyWhen("streakText",
                           [this] { return context_.review().streak() >= kShownStreak; });
    timeline_.setInstanceCreatedHook([this](DisplayObject& o) { screens_.overlays.created(o); });
    timeline_.onFrameChanged = [this](int left, int) {
        context_.beginScreenVisit();
        leaveScreen(left);
    };
    placeScreensOnFrames();
    registerFields();
}

int CourseTimeline::screenAhead(int n)
{
    const int current = timeline_.currentFrame();
    // Where a screen leads can change with each visit (the picture quiz's passes) and
    // with the lesson selected (the main menu's Start).
    const std::uint64_t visit = context_.screenVisit();
    const int selected = context_.run().selectedLesson;
    if (aheadFrom_ != current || aheadVisit_ != visit || aheadSelected_ != selected ||
        ahead_.empty()) {
        aheadFrom_ = current;
        aheadVisit_ = visit;
        aheadSelected_ = selected;
        ahead_.clear();
        const int total = timeline_.totalFrames();
        std::vector<bool> listed(static_cast<std::size_t>(total) + 1, false);
        auto add = [&](int frame) {
            if (frame != current && timeline_.hasScript(frame) && !listed[frame]) {
                listed[frame] = true;
                ahead_.push_back(frame);
            }
        };
        if (const PlacedScreen* shown = placedOn(current)) {
            for (const int next : shown->screen->leadsTo(shown->place)) {
                if (next > 0 && next <= total) {
                    add(next);
                }
            }
        }
        constexpr int kNextScreens = 2;
        for (int f = current + 1, seen = 0; f <= total && seen < kNextScreens; ++f) {
            if (timeline_.hasScript(f)) {
                add(f);
                ++seen;
            }
        }
        add(kMainMenuFrame);
        for (const char* label : {"glossary", "about"}) {
            if (const auto f = timeline_.frameOfLabel(label)) {
                add(*f);
            }
        }
        for (int f = 1; f <= total; ++f) {
            add(f);
        }
    }
    return n >= 0 && n < static_cast<int>(ahead_.size()) ? ahead_[static_cast<std::size_t>(n)] : 0;
}

std::shared_ptr<DisplayObject> CourseTimeline::previewAhead(int n)
{
    const int frame = screenAhead(n);
    if (frame <= 0) {
        return nullptr;
    }
    auto screen = timeline_.preview(frame);
    if (const PlacedScreen* p = placedOn(frame)) {
        p->screen->preview(*screen, p->place);
    }
    return screen;
}

std::shared_ptr<DisplayObject> CourseTimeline::previewShown()
{
    const int frame = timeline_.currentFrame();
    const PlacedScreen* p = placedOn(frame);
    if (p == nullptr) {
        return nullptr;
    }
    auto screen = timeline_.preview(frame);
    p->screen->preview(*screen, p->place);
    return screen;
}

const PlacedScreen* CourseTimeline::placedOn(int frame) const
{
    for (const auto& p : placed_) {
        if (p.place.frame == frame) {
            return &p;
        }
    }
    return nullptr;
}

int CourseTimeline::screenAndAnswers() const
{
    // As stored: the counts the results show.
    std::uint32_t answers = 0;
    for (const char* key : {"E1Right", "E1Wrong", "E1Skip"}) {
        answers += static_cast<std::uint32_t>(lesson_.storedInt(key));
    }
    // The glossary's page once its slide has come to rest: the pages beside it are then
    // within reach of what is made ready.
    const auto& pages = screens_.glossary.pages();
    const auto restingPage =
        pages.slideSteps == 0 ? static_cast<std::uint32_t>(pages.current) & 15U : 0U;
    // The lesson selected, which the main menu's Start leads to.
    const auto selected = static_cast<std::uint32_t>(context_.run().selectedLesson) & 7U;
    // The phrase the results' review sheet shows, whose next one is made ahead.
    const auto& sheet = screens_.results.review().shown();
    const auto sheetAt = sheet.open ? static_cast<std::uint32_t>(sheet.at + 1) & 7U : 0U;
    // The frame in the low bits (the timeline has fewer than 1024), the rest above.
    const std::uint32_t above =
        (((((answers << 4U) | restingPage) << 3U) | selected) << 3U) | sheetAt;
    return static_cast<int>((above << 10U) ^ static_cast<std::uint32_t>(timeline_.currentFrame()));
}

CourseTimeline::~CourseTimeline()
{
    // Handlers on the app-wide events capture the screens; they go with them.
    platform_.keys.keyDown.clear();
    platform_.keys.keyUp.clear();
    platform_.gestures.swipe.clear();
}

void CourseTimeline::placeScreensOnFrames()
{
    placed_ = placeScreens(screens_, content_.frames);
    const int total = timeline_.totalFrames();
    screenOnFrame_.assign(static_cast<std::size_t>(total) + 1, nullptr);
    for (const auto& p : placed_) {
        const int frame = p.place.frame;
        if (frame < 1 || frame > total) {
            throw std::logic_error(std::string("the screen table places the ") + p.name +
                                   " screen on frame " + std::to_string(frame) +
                                   ", past the timeline's " + std::to_string(total));
        }
        if (timeline_.hasScript(frame)) {
            throw std::logic_error(std::string("the screen table places the ") + p.name +
                                   " screen on frame " + std::to_string(frame) +
                                   ", which another screen has");
        }
        if (p.label != nullptr) {
            timeline_.addLabel(p.label, frame);
        }
        timeline_.addFrameScript(frame,
                                 [screen = p.screen, place = p.place] { screen->enter(place); });
        screenOnFrame_[static_cast<std::size_t>(frame)] = p.screen;
    }
}

// The screen being left takes its leave step before the next one's entry.
void CourseTimeline::leaveScreen(int frame)
{
    if (frame >= 1 && frame < static_cast<int>(screenOnFrame_.size())) {
        if (Screen* screen = screenOnFrame_[static_cast<std::size_t>(frame)]) {
            screen->leave();
        }
    }
}

// The names and the order are those that `state` has always reported.
void CourseTimeline::registerFields()
{
    const auto& run = context_.run();
    const auto& menu = screens_.mainMenu;
    const auto& tiles = menu.tiles();
    fields_.add("splashFlag", [&menu] { return FieldValue(menu.splashFlag()); });
    fields_.watch("partSelected", run.selectedLesson);
    for (std::size_t i = 0; i < tiles.texts.size(); ++i) {
        const auto n = std::to_string(i + 1);
        fields_.watch("l" + n + "StatStr", tiles.texts[i]);
        fields_.watch("l" + n + "StatArray", tiles.fields[i]);
    }
    fields_.watch("tempIntValueH", tiles.lastRight);
    fields_.watch("affectPercH", tiles.lastPercentage);
    fields_.watch("E1Right", run.lesson.right);
    fields_.watch("E1Wrong", run.lesson.wrong);
    fields_.watch("E1Skip", run.lesson.skipped);
    fields_.watch("wrongFlag", run.lesson.missedQuestion);
    fields_.watch("hearingFlag", run.lesson.listeningPass);
    fields_.watch("hearingSkipFlag", run.lesson.listeningPassNext);
    fields_.watch("s", run.phrase.sound);
    fields_.watch("fl_SC", run.phrase.channel);
    fields_.watch("sRight", run.feedback.right);
    fields_.watch("fl_SC_right", run.feedback.rightChannel);
    fields_.watch("sWrong", run.feedback.wrong);
    fields_.watch("fl_SC_wrong", run.feedback.wrongChannel);
    fields_.watch("skipJump", run.lesson.skipOffset);
    const auto& quiz = screens_.pictureQuiz;
    fields_.add("rand", [&quiz] { return FieldValue(quiz.layout()); });
    const auto& reading = screens_.readingQuiz;
    // The pictures still to shuffle: the shuffle always takes every one of them.
    fields_.add("imgArray", [] { return FieldValue(std::vector<std::int32_t>{}); });
    fields_.watch("shuffledImgArray", reading.order());
    fields_.add("imgLoaded", [&reading] { return FieldValue(reading.picture()); });
    const auto& results = screens_.results.shown();
    fields_.watch("tempIntValue", results.lastRight);
    fields_.watch("correctScore", results.correct);
    fields_.watch("wrongScore", results.wrong);
    fields_.watch("skipScore", results.skipped);
    fields_.watch("affectPerc", results.percentage);
    fields_.watch("messagePerc", results.message);
    const auto& hidden = screens_.overlays.hideSettings();
    for (std::size_t i = 0; i < hidden.size(); ++i) {
        fields_.watch("HideMsg" + std::to_string(i + 1), hidden[i]);
    }
    const auto& pages = screens_.glossary.pages();
    fields_.watch("currentGalleryItem", pages.current);
    fields_.watch("totalGalleryItems", pages.total);
    fields_.watch("slideCounter", pages.slideSteps);
}

void CourseTimeline::registerFonts()
{
    platform_.text.registerFont("Verdana", false, content_.fontRegular);
    platform_.text.registerFont("Verdana", true, content_.fontBold);
}

void CourseTimeline::start()
{
    if (platform_.text.ready()) {
        registerFonts();
    } else {
        fontsPending_ = true;
    }
    timeline_.start();
    if (fontsPending_) {
        // The text runtime gets its fonts once the first frame stands.
        fontsPending_ = false;
        registerFonts();
    }
}

} // namespace su
