#include "shell/screen_table.h"

#include "content/catalogue.h"
#include "course/frames.h"

namespace su {

CourseScreens::CourseScreens(CourseContext& context, LessonProgress& lesson, PhrasePlayer& phrase,
                             Navigation& navigation)
    : overlays(context, lesson, phrase), mainMenu(context, lesson, phrase), launch(mainMenu),
      listen(context, navigation, phrase, overlays), pictureQuiz(context, lesson, phrase, overlays),
      readingQuiz(context, lesson, overlays), results(context, lesson, phrase),
      reset(context, navigation), credits(context, navigation), promotion(context, navigation),
      glossary(context, navigation), onePageGlossary(context, navigation)
{
}

std::vector<ScreenRow> screenTable(CourseScreens& s)
{
    using Span = ScreenRow::Span;
    return {
        {"launch", &s.launch, Span::Frame, 1},
        {"main menu", &s.mainMenu, Span::Frame, kMainMenuFrame},
        {"listen", &s.listen, Span::EachPhrase, kListenOffset},
        {"picture quiz", &s.pictureQuiz, Span::EachPhrase, kQuestionOffset},
        {"reading quiz", &s.readingQuiz, Span::EachPhrase, kReadingOffset},
        {"results", &s.results, Span::EachLesson, kResultsOffset},
        {"reset", &s.reset, Span::AfterLessons, 0, "reset"},
        {"credits", &s.credits, Span::AfterLessons, 0, "about"},
        {"promotion", &s.promotion, Span::AfterLessons, 0, "promoMsg"},
        {"glossary", &s.glossary, Span::AfterLessons, 0, "glossary"},
        // The one-page glossary has no label of its own: it reports the glossary's.
        {"one-page glossary", &s.onePageGlossary, Span::AfterLessons},
    };
}

std::vector<PlacedScreen> placeScreens(const std::vector<ScreenRow>& table, int lessonCount,
                                       int firstAfterLessons)
{
    std::vector<PlacedScreen> out;
    int after = firstAfterLessons;
    for (const auto& row : table) {
        auto add = [&](ScreenPlace place) {
            out.push_back({place, row.screen, row.name, row.label});
        };
        switch (row.span) {
        case ScreenRow::Span::Frame:
            add({row.at, 0, 0});
            break;
        case ScreenRow::Span::AfterLessons:
            add({after++, 0, 0});
            break;
        case ScreenRow::Span::EachLesson:
            for (int n = 1; n <= lessonCount; ++n) {
                add({baseFrame(n) + row.at, n, 0});
            }
            break;
        case ScreenRow::Span::EachPhrase:
            for (int n = 1; n <= lessonCount; ++n) {
                for (int k = 1; k <= kPhrasesPerLesson; ++k) {
                    add({baseFrame(n) + row.at + kScreenStep * (k - 1), n, k});
                }
            }
            break;
        }
    }
    return out;
}

} // namespace su
