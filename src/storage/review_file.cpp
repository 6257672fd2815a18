/*
 * Turns a review record into text and back, one line for each fact under a fixed first line. The
 * encoder writes what it is given without checking it. The decoder checks each line as it goes,
 * fills a local record and hands it over only once the last line has passed, so a caller gets the
 * whole schedule, or none of it and a reason in `why`. Text from the encoder reads back only if
 * the record keeps the decoder's limits on names, boxes and counts.
 */
#include "storage/review_file.h"

#include <charconv>
#include <set>
#include <sstream>

namespace su {

namespace {

constexpr const char* kHeader = "spanish-unit1 review 1";
// No course has anywhere near this many phrases; a longer file is not ours.
constexpr std::size_t kMaxPhrases = 4096;
constexpr int kMaxStreakDays = 1000000;

// Splits at each single space, so two spaces in a row give an empty word between them, which the
// decoder's word counts or field checks then refuse.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = line.find(' ', at);
        out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return out;
}

std::optional<int> wholeNumber(const std::string& text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a minus but no plus or leading blank, and stops quietly at the first
    // non-digit. The end test refuses "3x", and the sign test refuses even "-0".
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || text[0] == '-') {
        return std::nullopt;
    }
    return value;
}

// A sound asset's name: what the course's phrases are called by.
bool soundName(const std::string& text)
{
    if (text.empty() || text.size() > 64) {
        return false;
    }
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string encodeReviewRecord(const ReviewRecord& record)
{
    std::string out = std::string(kHeader) + "\n";
    if (record.streakDays > 0) {
        out += "streak " + std::to_string(record.streakDays) + " " + formatDate(record.streakLast) +
               "\n";
    }
    for (const auto& p : record.phrases) {
        out += "phrase " + p.sound + " " + std::to_string(p.box) + " " + formatDate(p.due) + "\n";
    }
    return out;
}

std::optional<ReviewRecord> decodeReviewRecord(const std::string& text, std::string& why)
{
    ReviewRecord record;
    // getline hands back an unfinished last line like any other, so a file cut off in mid-line has
    // to be caught here.
    if (text.empty() || text.back() != '\n') {
        why = "it does not end with a whole line";
        return std::nullopt;
    }
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    if (line != kHeader) {
        why = "its first line is not \"" + std::string(kHeader) + "\"";
        return std::nullopt;
    }
    std::set<std::string> seen;
    bool streakSeen = false;
    for (int n = 2; std::getline(in, line); ++n) {
        const auto w = words(line);
        const std::string where = "line " + std::to_string(n);
        // A second streak line fails this test and the next one too, so it ends in the last branch
        // as not understood.
        if (w.size() == 3 && w[0] == "streak" && !streakSeen) {
            const auto days = wholeNumber(w[1]);
            const auto last = parseDate(w[2]);
            if (!days || *days < 1 || *days > kMaxStreakDays || !last) {
                why = where + " is not a streak";
                return std::nullopt;
            }
            streakSeen = true;
            record.streakDays = *days;
            record.streakLast = *last;
        } else if (w.size() == 4 && w[0] == "phrase") {
            const auto box = wholeNumber(w[2]);
            const auto due = parseDate(w[3]);
            if (!soundName(w[1]) || !box || *box < 1 || *box > kReviewBoxes || !due) {
                why = where + " is not a scheduled phrase";
                return std::nullopt;
            }
            if (!seen.insert(w[1]).second) {
                why = where + " schedules " + w[1] + " again";
                return std::nullopt;
            }
            if (record.phrases.size() >= kMaxPhrases) {
                why = "it schedules more than " + std::to_string(kMaxPhrases) + " phrases";
                return std::nullopt;
            }
            record.phrases.push_back(ScheduledPhrase{w[1], *box, *due});
        } else {
            why = where + " is not understood";
            return std::nullopt;
        }
    }
    return record;
}

} // namespace su
