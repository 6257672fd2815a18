/*
 * Ties the review schedule, which knows phrases by their sound, to their places in the course.
 * Queries walk lessons and phrases from 1 and look each sound up, which gives course order.
 * Finished lessons and answers change the schedule under today's date and then save the whole
 * record; a finished review saves only if it changed something.
 */
#include "course/review_progress.h"

#include <algorithm>

namespace su {

ReviewProgress::ReviewProgress(ProgressFiles& files, const Calendar& calendar,
                               const LessonCatalogue& course)
    : files_(files), calendar_(calendar), course_(course), schedule_(files.readReviewFile(notice_))
{
}

std::optional<CoursePhrase> ReviewProgress::locate(const std::string& sound) const
{
    for (int n = 1; n <= course_.lessonCount(); ++n) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            // The first match in course order wins if two phrases share a sound.
            if (course_.phrase(n, k).sound == sound) {
                return CoursePhrase{n, k};
            }
        }
    }
    return std::nullopt;
}

std::vector<CoursePhrase> ReviewProgress::duePhrases() const
{
    // Read once, so that all phrases are judged against the same day even if midnight passes
    // during the walk.
    const Day day = today();
    std::vector<CoursePhrase> due;
    for (int n = 1; n <= course_.lessonCount(); ++n) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            const auto* p = schedule_.find(course_.phrase(n, k).sound);
            if (p != nullptr && schedule_.due(*p, day)) {
                due.push_back(CoursePhrase{n, k});
            }
        }
    }
    return due;
}

std::vector<ScheduledPhrase> ReviewProgress::phrasesInCourseOrder() const
{
    std::vector<ScheduledPhrase> ordered;
    for (int n = 1; n <= course_.lessonCount(); ++n) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            if (const auto* p = schedule_.find(course_.phrase(n, k).sound)) {
                ordered.push_back(*p);
            }
        }
    }
    // Scheduled sounds that locate cannot place follow in the record's own order, so none is
    // dropped from the list.
    for (const auto& p : schedule_.record().phrases) {
        if (!locate(p.sound)) {
            ordered.push_back(p);
        }
    }
    return ordered;
}

void ReviewProgress::lessonFinished(int lesson, const std::array<bool, kPhrasesPerLesson>& missed)
{
    const Day day = today();
    for (int k = 1; k <= kPhrasesPerLesson; ++k) {
        // Phrases count from 1 and the array from 0: phrase 3 reads missed[2].
        schedule_.enterFromLesson(course_.phrase(lesson, k).sound,
                                  missed[static_cast<std::size_t>(k - 1)], day);
    }
    schedule_.recordActivity(day);
    save();
}

void ReviewProgress::answered(const CoursePhrase& phrase, bool right)
{
    const auto& sound = course_.phrase(phrase.lesson, phrase.phrase).sound;
    if (right) {
        schedule_.answeredRight(sound, today());
    } else {
        schedule_.answeredWrong(sound, today());
    }
    save();
}

void ReviewProgress::reviewFinished()
{
    // A copy taken before the change, so that the comparison below can skip the write when the
    // activity left the record equal.
    const ReviewRecord before = schedule_.record();
    schedule_.recordActivity(today());
    if (!(schedule_.record() == before)) {
        save();
    }
}

void ReviewProgress::save()
{
    files_.saveReviewFile(schedule_.record());
}

} // namespace su
