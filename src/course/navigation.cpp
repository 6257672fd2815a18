#include "course/navigation.h"

namespace su {

void Navigation::goToMainMenu()
{
    lesson_.resetLessonCounters();
    context_.timeline().gotoAndStop(kMainMenuFrame);
}

void Navigation::backToMainMenu(const std::string& name, KeyEvent& e)
{
    if (e.keyCode != kBackKeyCode) {
        return;
    }
    // A Back handler is removed only by itself: one left over from a screen that was
    // left some other way still takes the next Back press, wherever it comes.
    e.preventDefault();
    context_.platform().keys.keyDown.remove(name);
    context_.timeline().gotoAndStop(kMainMenuFrame);
}

void Navigation::addBackHandler(const std::string& name)
{
    context_.platform().keys.keyDown.add(
        name, [this, name](KeyEvent& e) { backToMainMenu(name, e); }, true);
}

void Navigation::removeOptionsMenuHandler()
{
    context_.platform().keys.keyUp.remove("fl_OptionsMenuHandler");
}

void Navigation::wireHomeButton()
{
    context_.onClick("homeButton", "homeButtonClick", [this] { goToMainMenu(); });
    context_.onRoll("homeButton", "homeButtonOver", "homeButtonOut");
}

void Navigation::wireSecondaryScreen(const std::string& backHandler)
{
    removeOptionsMenuHandler();
    wireHomeButton();
    if (!backHandler.empty()) {
        addBackHandler(backHandler);
    }
}

} // namespace su
