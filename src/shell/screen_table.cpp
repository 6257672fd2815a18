/*
 * Decides which screen object stands on which frame. The table gives one row to each kind of
 * screen, and placeScreens expands the rows into one placement per frame. Screens after the
 * lessons get their frame from the content by name, so screenListProblems compares the two lists.
 * CourseTimeline runs that check first and throws on a problem, then places the screens and adds
 * their scripts and labels.
 */
#include "shell/screen_table.h"

#include <algorithm>

#include "content/catalogue.h"
#include "course/frames.h"

namespace su {

// C++ builds members in the order the class declares them, whatever the order here, so keep
// overlays and mainMenu declared ahead of the screens that are handed them.
CourseScreens::CourseScreens(CourseContext& context, LessonProgress& lesson, PhrasePlayer& phrase,
                             Navigation& navigation)
    : overlays(context, lesson, phrase), mainMenu(context, lesson, phrase), launch(mainMenu),
      listen(context, navigation, phrase, overlays), pictureQuiz(context, lesson, phrase, overlays),
      readingQuiz(context, lesson, overlays), results(context, lesson, phrase),
      reset(context, navigation), credits(context, navigation), promotion(context, navigation),
      glossary(context, navigation), onePageGlossary(context, navigation),
      reviewSession(context, navigation, phrase)
{
}

namespace {

// Each member pointer makes a plain function of its own, so a row can name a screen before any
// CourseScreens exists; placeScreens later calls it on the real one.
template <auto Member> Screen& member(CourseScreens& screens)
{
    return screens.*Member;
}

std::string screenList(const CourseContent& content)
{
    return (content.dir / "layout" / "screens.json").string() + ": screens: ";
}

} // namespace

const std::vector<ScreenRow>& screenTable()
{
    using Span = ScreenRow::Span;
    using S = CourseScreens;
    // The number is the frame itself for Frame and an offset from the lesson's base frame for
    // EachLesson and EachPhrase; AfterLessons does not use it. A row without a label leaves its
    // frame unlabelled.
    static const std::vector<ScreenRow> table = {
        {"launch", &member<&S::launch>, Span::Frame, 1},
        {"mainMenu", &member<&S::mainMenu>, Span::Frame, kMainMenuFrame},
        {"listen", &member<&S::listen>, Span::EachPhrase, kListenOffset},
        {"pictureQuiz", &member<&S::pictureQuiz>, Span::EachPhrase, kQuestionOffset},
        {"readingQuiz", &member<&S::readingQuiz>, Span::EachPhrase, kReadingOffset},
        {"results", &member<&S::results>, Span::EachLesson, kResultsOffset},
        {"reset", &member<&S::reset>, Span::AfterLessons, 0, "reset"},
        {"about", &member<&S::credits>, Span::AfterLessons, 0, "about"},
        {"promoMsg", &member<&S::promotion>, Span::AfterLessons, 0, "promoMsg"},
        {"glossary", &member<&S::glossary>, Span::AfterLessons, 0, "glossary"},
        // The one-page glossary has no label of its own: it reports the glossary's.
        {"onePageGlossary", &member<&S::onePageGlossary>, Span::AfterLessons},
        // The day's review, after the unit's own screens, so that their frames stay.
        {"review", &member<&S::reviewSession>, Span::AfterLessons, 0, "review"},
    };
    return table;
}

// Checks both ways: each after-lessons row needs a frame in the content, and each name the content
// lists needs such a row. An empty result means that the two agree.
std::vector<std::string> screenListProblems(const CourseContent& content)
{
    std::vector<std::string> out;
    const auto& listed = content.frames.afterLessons;
    for (const auto& row : screenTable()) {
        if (row.span == ScreenRow::Span::AfterLessons && !content.frames.frameOf(row.name)) {
            out.push_back(screenList(content) + "no \"" + row.name + "\", a screen the app shows");
        }
    }
    for (const auto& name : listed) {
        const auto& table = screenTable();
        const bool known = std::any_of(table.begin(), table.end(), [&name](const ScreenRow& r) {
            return r.span == ScreenRow::Span::AfterLessons && name == r.name;
        });
        if (!known) {
            out.push_back(screenList(content) + "\"" + name + "\" is no screen of the app");
        }
    }
    return out;
}

// The placements point into the given screens and must not outlive them. One screen object serves
// all its frames, and the place tells it which lesson and phrase it stands for, with 0 where there
// is none.
std::vector<PlacedScreen> placeScreens(CourseScreens& screens, const UnitFrames& frames)
{
    std::vector<PlacedScreen> out;
    for (const auto& row : screenTable()) {
        Screen* screen = &row.screen(screens);
        auto add = [&](ScreenPlace place) { out.push_back({place, screen, row.name, row.label}); };
        switch (row.span) {
        case ScreenRow::Span::Frame:
            add({row.at, 0, 0});
            break;
        case ScreenRow::Span::AfterLessons:
            // A row whose name has no frame is passed over silently here; screenListProblems is
            // what reports it.
            if (const auto frame = frames.frameOf(row.name)) {
                add({*frame, 0, 0});
            }
            break;
        case ScreenRow::Span::EachLesson:
            for (int n = 1; n <= frames.lessonCount; ++n) {
                add({baseFrame(n) + row.at, n, 0});
            }
            break;
        case ScreenRow::Span::EachPhrase:
            for (int n = 1; n <= frames.lessonCount; ++n) {
                for (int k = 1; k <= kPhrasesPerLesson; ++k) {
                    // Phrase 1 stands at the row's offset itself, and phrase 3 two steps further
                    // on.
                    add({baseFrame(n) + row.at + kScreenStep * (k - 1), n, k});
                }
            }
            break;
        }
    }
    return out;
}

} // namespace su
