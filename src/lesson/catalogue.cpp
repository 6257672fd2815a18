/*
 * Names lessons, finds the lesson a frame belongs to, and lists the sounds and pictures that the
 * lessons use, in course order.
 */
#include "lesson/catalogue.h"

#include <algorithm>

namespace su {

std::string lessonLabel(int lesson)
{
    return "L" + std::to_string(lesson);
}

std::string lessonId(int lesson)
{
    return "l" + std::to_string(lesson);
}

int lessonOfFrame(int frame)
{
    for (int n = 1; n <= kLessonCount; ++n) {
        // The range is half open: base + 79 is still this lesson, base + 80 is not.
        if (frame >= baseFrame(n) && frame < baseFrame(n) + 80) {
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
            // Not filtered for repeats: a sound used by two phrases is listed twice.
            out.push_back(p.sound);
        }
    }
    out.emplace_back(kRightSound);
    out.emplace_back(kWrongSound);
    return out;
}

std::vector<std::string> LessonCatalogue::pictureAssets() const
{
    std::vector<std::string> out;
    // Keeps the first appearance, since a picture may serve one phrase and be a distractor for
    // others.
    auto addOnce = [&out](const std::string& name) {
        if (std::find(out.begin(), out.end(), name) == out.end()) {
            out.push_back(name);
        }
    };
    for (const auto& l : lessons_) {
        for (const auto& p : l.phrases) {
            addOnce(p.picture);
            for (const auto& d : p.distractors) {
                addOnce(d);
            }
        }
    }
    return out;
}

} // namespace su
