#include "screens/review_sheet.h"

#include <array>
#include <string>

#include "content/catalogue.h"
#include "course/controls.h"
#include "lesson/picture_quiz.h"
#include "lesson/reading_quiz.h"
#include "platform/seeded_random.h"

namespace su {

namespace {

constexpr int kPictures = 4;

// Where the four answer pictures may stand inside the sheet, and where a tick or a cross
// stands from the corner of its picture.
constexpr std::array<StagePoint, kPictures> kAnswerCells = {
    {{84, 266}, {246, 266}, {84, 424}, {246, 424}}};
constexpr StagePoint kIconOffset{110, -4};

std::string inSheet(const std::string& name)
{
    return "reviewSheet." + name;
}

// The texts that show a phrase of the review, by the objects in the sheet that hold them.
struct SheetText {
    const char* name;
    std::string text;
};
std::vector<SheetText> phraseTexts(const PhraseEntry& phrase, std::size_t at, std::size_t of)
{
    return {{"reviewCount", "Phrase " + std::to_string(at + 1) + " of " + std::to_string(of)},
            {"reviewSpanish", phrase.text},
            {"reviewEnglish", phrase.english}};
}

std::string numbered(const char* name, int n)
{
    return inSheet(name + std::to_string(n));
}

const ReplayControls kReplay{
    "reviewSheet.reviewSpeakerButton",
    "reviewSpeakerButtonClick",
    "reviewSheet.reviewSlowButton",
    "reviewSlowButtonClick",
};

} // namespace

void ReviewSheet::entry(int lesson)
{
    lesson_ = lesson;
    shown_ = Shown{};
    ++answers_;
    static constexpr Control<ReviewSheet> kControls[] = {
        {"reviewSheet.reviewQuizButton", "reviewQuizButtonClick", &ReviewSheet::askQuestion},
        {"reviewSheet.reviewDoneButton", "reviewDoneButtonClick", &ReviewSheet::close},
    };
    wireControls(context_, *this, kControls);
    static const ControlFamily kAnswers{
        kPictures,
        [](int n) { return numbered("reviewAnswer", n); },
        [](int n) { return "reviewAnswer" + std::to_string(n) + "Click"; },
        {},
        {},
    };
    wireFamily(context_, kAnswers, [this](int n) { answerTapped(n); });
}

bool ReviewSheet::hasMistakes() const
{
    return context_.run().missed.any();
}

std::vector<int> ReviewSheet::missedPhrases() const
{
    std::vector<int> out;
    const auto& missed = context_.run().missed.missed;
    for (int k = 1; k <= kPictures; ++k) {
        if (missed[static_cast<std::size_t>(k - 1)]) {
            out.push_back(k);
        }
    }
    return out;
}

void ReviewSheet::preview(DisplayObject& screen, int lesson) const
{
    // Closed, the phrase it opens on; open, the one its next right answer moves on to.
    const auto phrases = shown_.open ? shown_.phrases : missedPhrases();
    const std::size_t at = shown_.open ? shown_.at + 1 : 0;
    if (at >= phrases.size()) {
        return;
    }
    const auto& phrase = context_.content().catalogue.phrase(lesson, phrases[at]);
    for (const auto& [name, text] : phraseTexts(phrase, at, phrases.size())) {
        if (DisplayObject* o = screen.find(inSheet(name))) {
            o->text = text;
        }
    }
}

void ReviewSheet::open()
{
    shown_ = Shown{};
    shown_.phrases = missedPhrases();
    if (shown_.phrases.empty()) {
        return;
    }
    shown_.open = true;
    context_.setVisible("reviewSheet", true);
    showPhrase();
}

// The phrase showing is spoken once as it appears, through its own speaker, so that the
// lock rests both of its buttons as it does on the lesson's screens.
void ReviewSheet::showPhrase()
{
    const int k = shown_.phrases.at(shown_.at);
    const auto& phrase = context_.content().catalogue.phrase(lesson_, k);
    shown_.asking = false;
    for (const auto& [name, text] : phraseTexts(phrase, shown_.at, shown_.phrases.size())) {
        context_.setText(inSheet(name), text);
    }
    context_.setVisible(inSheet("reviewEnglish"), true);
    context_.setVisible(inSheet("reviewPrompt"), false);
    context_.setVisible(inSheet("reviewQuizButton"), true);
    context_.setVisible(inSheet("reviewTick"), false);
    context_.setVisible(inSheet("reviewRightTint"), false);
    for (int p = 1; p <= kPictures; ++p) {
        context_.setVisible(numbered("reviewPicture", p), p == k);
        context_.setVisible(numbered("reviewAnswer", p), false);
        context_.setVisible(numbered("reviewCross", p), false);
        context_.setVisible(numbered("reviewWrongTint", p), false);
    }
    phrase_.armReplay(kReplay, phrase.sound);
    phrase_.replayPhrase();
}

// The pictures are placed by a generator of the sheet's own, so that the lesson's random
// stream, and with it every later layout and order of the lesson, stays as it would be.
void ReviewSheet::askQuestion()
{
    if (!shown_.open || shown_.asking) {
        return;
    }
    shown_.asking = true;
    context_.setVisible(inSheet("reviewEnglish"), false);
    context_.setVisible(inSheet("reviewPrompt"), true);
    context_.setVisible(inSheet("reviewQuizButton"), false);
    SeededRandom random(static_cast<std::uint64_t>(context_.platform().scheduler.nowMs()) +
                        shown_.at);
    const auto order = shuffleReadingPictures([&random] { return random.nextUnit(); });
    for (std::size_t cell = 0; cell < order.size() && cell < kAnswerCells.size(); ++cell) {
        const int p = order[cell];
        context_.setVisible(numbered("reviewPicture", p), false);
        if (auto* answer = context_.control(numbered("reviewAnswer", p), "place")) {
            answer->x = kAnswerCells[cell].x;
            answer->y = kAnswerCells[cell].y;
            answer->visible = true;
        }
        if (auto* cross = context_.control(numbered("reviewCross", p), "place")) {
            cross->x = kAnswerCells[cell].x + kIconOffset.x;
            cross->y = kAnswerCells[cell].y + kIconOffset.y;
        }
        if (auto* tint = context_.control(numbered("reviewWrongTint", p), "place")) {
            tint->x = kAnswerCells[cell].x;
            tint->y = kAnswerCells[cell].y;
        }
    }
}

void ReviewSheet::answerTapped(int picture)
{
    if (!shown_.open || !shown_.asking || waiting_) {
        return;
    }
    auto& audio = context_.platform().audio;
    // A card turns red or green under its mark, as in the lesson's picture quiz.
    if (picture != shown_.phrases.at(shown_.at)) {
        context_.setVisible(numbered("reviewWrongTint", picture), true);
        context_.setVisible(numbered("reviewCross", picture), true);
        audio.play(kWrongSound);
        return;
    }
    if (auto* tick = context_.control(inSheet("reviewTick"), "place")) {
        if (const auto* answer = context_.probe(numbered("reviewAnswer", picture))) {
            tick->x = answer->x + kIconOffset.x;
            tick->y = answer->y + kIconOffset.y;
        }
        tick->visible = true;
    }
    if (auto* tint = context_.control(inSheet("reviewRightTint"), "place")) {
        if (const auto* answer = context_.probe(numbered("reviewAnswer", picture))) {
            tint->x = answer->x;
            tint->y = answer->y;
        }
        tint->visible = true;
    }
    audio.play(kRightSound);
    waiting_ = true;
    const std::uint64_t answer = ++answers_;
    context_.timeline().delayedCall(kAnswerWaitMs, "reviewAnswerWaitEnded",
                                    [this, answer] { rightAnswerWaitEnded(answer); });
}

void ReviewSheet::rightAnswerWaitEnded(std::uint64_t answer)
{
    if (answer != answers_ || !shown_.open) {
        return;
    }
    waiting_ = false;
    if (shown_.at + 1 >= shown_.phrases.size()) {
        close();
        return;
    }
    ++shown_.at;
    showPhrase();
}

void ReviewSheet::close()
{
    ++answers_;
    waiting_ = false;
    shown_.open = false;
    shown_.asking = false;
    context_.setVisible("reviewSheet", false);
}

} // namespace su
