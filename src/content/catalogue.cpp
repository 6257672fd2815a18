/*
 * Names lessons, finds the lesson a timeline frame falls in and gathers the names of the phrase
 * and feedback sounds.
 */
#include "content/catalogue.h"

namespace su {

std::string lessonLabel(int lesson)
{
    return "L" + std::to_string(lesson);
}

std::string lessonId(int lesson)
{
    return "l" + std::to_string(lesson);
}

int lessonOfFrame(int frame, int lessonCount)
{
    for (int n = 1; n <= lessonCount; ++n) {
        // With two lessons, frames 5 to 80 give 1 and 85 to 160 give 2; 81 to 84 lie between the
        // blocks and give 0.
        if (frame >= baseFrame(n) && frame < baseFrame(n) + kLessonTemplateFrames) {
            return n;
        }
    }
    return 0;
}

std::vector<std::string> LessonCatalogue::soundAssets() const
{
    std::vector<std::string> out;
    for (const auto& l : lessons_) {
        for (const auto& p : l.phrases) {
            out.push_back(p.sound);
            if (p.hasOtherForm()) {
                out.push_back(p.other.sound);
                // Empty when the phrase has no sound of its own to join.
                if (!p.bothFormsSound().empty()) {
                    out.push_back(p.bothFormsSound());
                }
            }
        }
    }
    out.emplace_back(kRightSound);
    out.emplace_back(kWrongSound);
    return out;
}

} // namespace su
