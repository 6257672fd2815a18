#pragma once

// The course's screens and the one table that places each on its frames. A row names a
// screen and where it stands: on one frame, on each phrase's frame of every lesson, on
// each lesson's frame, or, for the screens outside the lessons, on its frame after the
// lessons, in the order layout/screens.json lists them. Adding a screen is its own files,
// its member here, one row in screen_table.cpp and its name in that list.

#include <optional>
#include <string>
#include <vector>

#include "content/course_content.h"
#include "course/course_context.h"
#include "course/lesson_progress.h"
#include "course/navigation.h"
#include "course/phrase_player.h"
#include "course/screen.h"
#include "screens/credits_screen.h"
#include "screens/glossary_screen.h"
#include "screens/instruction_overlays.h"
#include "screens/listen_screen.h"
#include "screens/main_menu_screen.h"
#include "screens/one_page_glossary_screen.h"
#include "screens/picture_quiz_screen.h"
#include "screens/promotion_screen.h"
#include "screens/reading_quiz_screen.h"
#include "screens/reset_screen.h"
#include "screens/results_screen.h"
#include "screens/review_session_screen.h"

namespace su {

// One object per screen, and the overlays that the lesson screens share.
struct CourseScreens {
    CourseScreens(CourseContext& context, LessonProgress& lesson, PhrasePlayer& phrase,
                  Navigation& navigation);

    InstructionOverlays overlays;
    MainMenuScreen mainMenu;
    LaunchFrame launch;
    ListenScreen listen;
    PictureQuizScreen pictureQuiz;
    ReadingQuizScreen readingQuiz;
    ResultsScreen results;
    ResetScreen reset;
    CreditsScreen credits;
    PromotionScreen promotion;
    GlossaryScreen glossary;
    OnePageGlossaryScreen onePageGlossary;
    ReviewSessionScreen reviewSession;
};

struct ScreenRow {
    enum class Span {
        Frame,        // on frame `at`
        EachPhrase,   // at offset `at` (and its steps) of every lesson, once per phrase
        EachLesson,   // at offset `at` of every lesson
        AfterLessons, // on the frame that layout/screens.json's list of screens gives `name`
    };
    const char* name; // the screen's name in that list, and in messages
    Screen& (*screen)(CourseScreens&);
    Span span;
    int at = 0;
    const char* label = nullptr; // the frame label of a screen outside the lessons
};

// The table.
const std::vector<ScreenRow>& screenTable();

// A screen on one of its frames.
struct PlacedScreen {
    ScreenPlace place;
    Screen* screen;
    const char* name;
    const char* label;
};

// Every frame that a row of the table stands on, for the unit that `frames` describes, in
// the order of the table. Throws std::runtime_error, naming the file and key, when the
// content's list of screens and the table differ.
std::vector<PlacedScreen> placeScreens(CourseScreens& screens, const UnitFrames& frames);
// Where the content's list of screens and the table differ, each naming the file and key.
std::vector<std::string> screenListProblems(const CourseContent& content);

} // namespace su
