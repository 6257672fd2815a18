#include "runtime/log.h"
#include "shell/course_timeline.h"

namespace su {

void CourseTimeline::homeButtonClick()
{
    resetLessonCounters();
    timeline_.gotoAndStop(kMainMenuFrame);
}

void CourseTimeline::fl_OptionsMenuHandler(KeyEvent& e)
{
    if (e.keyCode != 95 && e.keyCode != kMenuKeyCode) {
        return;
    }
    if (auto* menu = at("options_mc")) {
        menu->visible = !menu->visible;
    }
}

void CourseTimeline::backKeyHandler(const std::string& name, KeyEvent& e)
{
    if (e.keyCode != kBackKeyCode) {
        return;
    }
    // A Back handler is removed only by itself: one left over from a screen that was
    // left some other way still takes the next Back press, wherever it comes.
    e.preventDefault();
    platform_.keys.keyDown.remove(name);
    timeline_.gotoAndStop(kMainMenuFrame);
}

void CourseTimeline::addBackHandler(const std::string& name)
{
    platform_.keys.keyDown.add(
        name, [this, name](KeyEvent& e) { backKeyHandler(name, e); }, true);
}

void CourseTimeline::removeOptionsMenuHandler()
{
    platform_.keys.keyUp.remove("fl_OptionsMenuHandler");
}

void CourseTimeline::wireSecondaryScreen(const std::string& backHandler)
{
    removeOptionsMenuHandler();
    onClick("homeButton", "homeButtonClick", [this] { homeButtonClick(); });
    onRoll("homeButton", "homeButtonOver", "homeButtonOut");
    if (!backHandler.empty()) {
        addBackHandler(backHandler);
    }
}

} // namespace su
