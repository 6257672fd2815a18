#pragma once

// The ways back to the main menu that many screens share: the Home button and the Back
// key, and the first steps of every screen outside the main menu.

#include <string>

#include "course/course_context.h"
#include "course/frames.h"
#include "course/lesson_progress.h"

namespace su {

class Navigation {
public:
    Navigation(CourseContext& context, LessonProgress& lesson) : context_(context), lesson_(lesson)
    {
    }

    void goToMainMenu();
    // Back handlers are named per screen (handleOnKeyDown, handleOnKeyDownReset,
    // handleOnKeyDownCredit, handleOnKeyDownPromo, handleOnKeyDownGlossary) and behave
    // alike.
    void addBackHandler(const std::string& name);
    // The Menu key opens the options sheet only on the main menu.
    void removeOptionsMenuHandler();
    // The Menu key no longer opens the options sheet, Home leads back to the menu, and so
    // does Back where the screen has a Back handler (an empty name: none).
    void wireSecondaryScreen(const std::string& backHandler);
    // Home, with its roll handlers, on the screen showing.
    void wireHomeButton();

private:
    void backToMainMenu(const std::string& name, KeyEvent& e);

    CourseContext& context_;
    LessonProgress& lesson_;
};

} // namespace su
