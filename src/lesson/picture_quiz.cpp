/*
 * Builds the quiz's handler and icon names from numbers: question 3, button 2 and "OutClick" give
 * answer2Button2OutClick.
 */
#include "lesson/picture_quiz.h"

namespace su {

std::string answerHandlerName(int question, int button, const char* kind)
{
    const std::string suffix = question == 1 ? "" : std::to_string(question - 1);
    return "answer" + std::to_string(button) + "Button" + suffix + kind;
}

std::string answerIconName(int button)
{
    return button == 1 ? "okIconMC" : "wrong" + std::to_string(button) + "IconMC";
}

} // namespace su
