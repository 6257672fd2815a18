#pragma once

// The unit's content: one to eight lessons of four phrases, as course.json has them, and
// where each lesson's screens stand on the timeline. Every move inside a lesson is a jump
// by a fixed distance, so the offsets here bind all the lesson stages.

#include <array>
#include <string>
#include <vector>

namespace su {

// Another form of a phrase that its meaning names beside it, such as the polite "usted"
// beside "tú" or the feminine beside the masculine; all three are empty when it has none.
struct OtherForm {
    std::string text;  // "¿Cómo está usted?"
    std::string when;  // "To a stranger"
    std::string sound; // asset name of its recording
};

struct PhraseEntry {
    std::string text;                       // the Spanish phrase as the lesson screens show it
    std::string english;                    // its meaning, for the glossary
    std::string sound;                      // asset name of the spoken phrase
    std::string picture;                    // asset name of the picture that shows its meaning
    std::array<std::string, 3> distractors; // the wrong pictures of its question
    OtherForm other;

    [[nodiscard]] bool hasOtherForm() const { return !other.sound.empty(); }
    // The meaning the lessons show: the English, and on a line of its own when and how
    // the other form is said ("To a stranger: ¿Cómo está usted?").
    [[nodiscard]] std::string meaning() const
    {
        return hasOtherForm() ? english + "\n" + other.when + ": " + other.text : english;
    }
    // The recording of both forms, one after the other, which the glossary plays.
    [[nodiscard]] std::string bothFormsSound() const
    {
        return hasOtherForm() && !sound.empty() ? sound + "_forms" : std::string{};
    }
};

struct Lesson {
    std::string title;
    std::array<PhraseEntry, 4> phrases;
};

inline constexpr int kMaxLessons = 8;
// The picture questions ask in a 2 x 2 grid: each lesson has four phrases.
inline constexpr int kPhrasesPerLesson = 4;
inline constexpr const char* kRightSound = "right";
inline constexpr const char* kWrongSound = "wrong";

// The picture for which statement button k (1 to 4) of a reading screen is the right
// answer: the first button carries picture 2's statement and the second picture 1's.
inline constexpr std::array<int, 4> kReadingAnswerKey = {2, 1, 3, 4};

// Offsets of a lesson's screens from its base frame.
inline constexpr int kListenOffset = 0;    // listen screens at +0, +5, +10, +15
inline constexpr int kQuestionOffset = 25; // questions at +25, +30, +35, +40
inline constexpr int kReadingOffset = 50;  // reading screens at +50, +55, +60, +65
inline constexpr int kResultsOffset = 70;
inline constexpr int kScreenStep = 5;
inline constexpr int kFirstLessonFrame = 5;
inline constexpr int kFramesPerLesson = 80;

// The base frame of lesson n: its first listen screen.
constexpr int baseFrame(int lesson)
{
    return kFirstLessonFrame + kFramesPerLesson * (lesson - 1);
}
constexpr int listenFrame(int lesson, int k)
{
    return baseFrame(lesson) + kListenOffset + kScreenStep * (k - 1);
}
constexpr int questionFrame(int lesson, int q)
{
    return baseFrame(lesson) + kQuestionOffset + kScreenStep * (q - 1);
}
constexpr int readingFrame(int lesson, int i)
{
    return baseFrame(lesson) + kReadingOffset + kScreenStep * (i - 1);
}
constexpr int resultsFrame(int lesson)
{
    return baseFrame(lesson) + kResultsOffset;
}
// The first frame of the screens outside the lessons, which follow on from each other in
// the order the content lists them: inside the last lesson's block of frames, past the
// frames its template may use (401 for five lessons).
constexpr int firstFrameAfterLessons(int lessonCount)
{
    return kFramesPerLesson * lessonCount + 1;
}
// The frames of a lesson's block that its template may use, from its base frame.
inline constexpr int kLessonTemplateFrames = firstFrameAfterLessons(1) - kFirstLessonFrame;

std::string lessonLabel(int lesson); // "L1", "L2" …
std::string lessonId(int lesson);    // "l1", "l2" …, which names the score file

// Which of `lessonCount` lessons a frame belongs to (0 when none).
int lessonOfFrame(int frame, int lessonCount);

class LessonCatalogue {
public:
    LessonCatalogue() = default;
    explicit LessonCatalogue(std::vector<Lesson> lessons) : lessons_(std::move(lessons)) {}

    [[nodiscard]] const Lesson& lesson(int n) const { return lessons_.at(n - 1); }
    [[nodiscard]] const PhraseEntry& phrase(int n, int k) const
    {
        return lessons_.at(n - 1).phrases.at(k - 1);
    }
    [[nodiscard]] int lessonCount() const { return static_cast<int>(lessons_.size()); }
    // The sound assets of the unit: four for each lesson's phrases and the two feedback
    // sounds.
    [[nodiscard]] std::vector<std::string> soundAssets() const;

private:
    std::vector<Lesson> lessons_;
};

} // namespace su
