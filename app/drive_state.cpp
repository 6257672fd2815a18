#include "drive_state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <variant>

#include "storage/directory_storage.h"
#include "storage/progress_files.h"

namespace su {

using json = nlohmann::ordered_json;

TakenRecords takeRecords(HeadlessSession& session)
{
    return TakenRecords{session.audio.takePlays(), session.links.takeLinks(),
                        session.audio.takeDroppedPlays(), session.links.takeDroppedLinks()};
}

namespace {

// Whether `s` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF): what the JSON library passes through unchanged.
bool validUtf8(std::string_view s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto cont = [&s](std::size_t at, unsigned lo, unsigned hi) {
        const auto c = static_cast<unsigned char>(s[at]);
        return c >= lo && c <= hi;
    };
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned lo = 0x80;
        unsigned hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + len > n || !cont(i + 1, lo, hi)) {
            return false;
        }
        for (std::size_t k = 2; k < len; ++k) {
            if (!cont(i + k, 0x80, 0xBF)) {
                return false;
            }
        }
        i += len;
    }
    return true;
}

// Whether any of the 8 bytes in `w` would need an escape or a check in a JSON string: a
// control character, a quote, a backslash or a byte of a multi-byte character.
[[gnu::always_inline]] inline bool wordNeedsCare(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t quote = w ^ (ones * '"');
    const std::uint64_t backslash = w ^ (ones * '\\');
    const std::uint64_t below = (w - ones * 0x20) & ~w;
    const std::uint64_t zeroQuote = (quote - ones) & ~quote;
    const std::uint64_t zeroBackslash = (backslash - ones) & ~backslash;
    return ((w | below | zeroQuote | zeroBackslash) & highs) != 0;
}

// Whether `s` is printable ASCII without a quote or a backslash: written as it is.
[[gnu::always_inline]] inline bool plainText(std::string_view s)
{
    const char* p = s.data();
    std::size_t n = s.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, 8);
        if (wordNeedsCare(w)) {
            return false;
        }
    }
    for (; n > 0; ++p, --n) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

// Writes JSON values the way the library's compact dump does, into a buffer that is kept
// from answer to answer. The writers that take a fixed, small number of bytes first make
// room for a whole group of them, so that each piece is a copy with no check of its own.
class TextOut {
public:
    // Enough for any number the writers below give: the library's longest double form
    // takes 24 bytes.
    static constexpr std::size_t kNumberRoom = 32;

    // The texts of the numbers written lately, by their bits.
    struct NumberText {
        std::uint64_t bits = 0;
        std::uint8_t length = 0; // none yet when 0
        char text[kNumberRoom - 1] = {};
    };
    static constexpr int kNumberSlotBits = 10;
    using NumberTexts = std::array<NumberText, std::size_t{1} << kNumberSlotBits>;

    TextOut(std::vector<char>& buffer, NumberTexts& numbers) : buf_(buffer), numbers_(numbers)
    {
        if (buf_.size() < kStartRoom) {
            buf_.resize(kStartRoom);
        }
        at_ = buf_.data();
        end_ = at_ + buf_.size();
    }

    [[nodiscard]] std::string_view text() const
    {
        return {buf_.data(), static_cast<std::size_t>(at_ - buf_.data())};
    }

    // Room for n more bytes; what follows within them is written unchecked.
    [[gnu::always_inline]] void room(std::size_t n)
    {
        if (static_cast<std::size_t>(end_ - at_) < n) [[unlikely]] {
            grow(n);
        }
    }

    // The unchecked writers: each needs room made first.
    [[gnu::always_inline]] void copy(const char* p, std::size_t n)
    {
        std::memcpy(at_, p, n);
        at_ += n;
    }
    template <std::size_t N> [[gnu::always_inline]] void copyLit(const char (&s)[N])
    {
        copy(s, N - 1);
    }
    [[gnu::always_inline]] void copyBool(bool b)
    {
        if (b) {
            copyLit("true");
        } else {
            copyLit("false");
        }
    }
    // Needs kNumberRoom.
    template <class Int> [[gnu::always_inline]] void copyInteger(Int v)
    {
        // Small whole numbers, most positions and all opacities, from a table of pairs.
        if (v >= 0 && v < 100) {
            const auto u = static_cast<unsigned>(v);
            if (u < 10) {
                *at_++ = static_cast<char>('0' + u);
            } else {
                at_[0] = kDigitPairs[2 * u];
                at_[1] = kDigitPairs[2 * u + 1];
                at_ += 2;
            }
            return;
        }
        at_ = std::to_chars(at_, at_ + kNumberRoom, v).ptr;
    }
    // Needs kNumberRoom.
    [[gnu::always_inline]] void copyNumber(double v)
    {
        // The same positions come back answer after answer: their text is looked up by
        // the number's bits, and only a number not seen lately is formatted.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        NumberText& slot = numbers_[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - kNumberSlotBits)];
        if (slot.bits != bits || slot.length == 0) [[unlikely]] {
            formatNumber(v, slot);
            slot.bits = bits;
        }
        std::memcpy(at_, slot.text, sizeof slot.text);
        at_ += slot.length;
    }
    void formatNumber(double v, NumberText& slot)
    {
        char* const start = at_;
        // As reportedWhole, in two comparisons and a conversion (a NaN fails both).
        if (v > -9.0e15 && v < 9.0e15 && static_cast<double>(static_cast<std::int64_t>(v)) == v) {
            copyInteger(static_cast<std::int64_t>(v));
        } else if (!std::isfinite(v)) {
            copyLit("null");
        } else {
            // The library's own shortest round-trip form, so that the digits agree.
            char buf[64];
            const char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
            copy(buf, static_cast<std::size_t>(end - buf));
        }
        slot.length = static_cast<std::uint8_t>(at_ - start);
        std::memcpy(slot.text, start, slot.length);
        at_ = start;
    }

    // The checked writers.
    void put(const char* p, std::size_t n)
    {
        room(n);
        copy(p, n);
    }
    template <std::size_t N> void lit(const char (&s)[N]) { put(s, N - 1); }
    void put(char c)
    {
        room(1);
        *at_++ = c;
    }
    void raw(std::string_view s) { put(s.data(), s.size()); }
    void key(std::string_view k)
    {
        str(k);
        put(':');
    }
    void boolean(bool b)
    {
        room(5);
        copyBool(b);
    }
    void null() { lit("null"); }
    template <class Int> void integer(Int v)
    {
        room(kNumberRoom);
        copyInteger(v);
    }
    void number(double v)
    {
        room(kNumberRoom);
        copyNumber(v);
    }
    void str(std::string_view s)
    {
        // Most strings are plain printable ASCII: one scan, one copy.
        if (plainText(s)) [[likely]] {
            room(s.size() + 2);
            *at_++ = '"';
            copy(s.data(), s.size());
            *at_++ = '"';
            return;
        }
        escaped(s);
    }
    // The lines of a text joined by line ends, as one string, without joining them first.
    template <class Lines, class Text> void joinedStr(const Lines& lines, Text&& text)
    {
        std::size_t total = 2;
        for (const auto& l : lines) {
            const std::string_view t = text(l);
            if (!plainText(t)) {
                std::string joined;
                for (const auto& each : lines) {
                    if (&each != &lines.front()) {
                        joined += '\n';
                    }
                    joined += text(each);
                }
                escaped(joined);
                return;
            }
            total += t.size() + 2;
        }
        room(total);
        *at_++ = '"';
        for (const auto& l : lines) {
            if (&l != &lines.front()) {
                copyLit("\\n");
            }
            const std::string_view t = text(l);
            copy(t.data(), t.size());
        }
        *at_++ = '"';
    }
    // A list's items, each written by `each`; `Separated` puts the commas between them.
    class Separated;
    template <class List, class Each> void array(const List& list, Each&& each);
    // An object's members, one for each (name, value) of `list`, the value written by `each`.
    template <class List, class Each> void members(const List& list, Each&& each);
    void strings(const std::vector<std::string>& list);
    template <class Event> void names(const HandlerList<Event>& list);

private:
    [[gnu::noinline]] void grow(std::size_t n)
    {
        const auto used = static_cast<std::size_t>(at_ - buf_.data());
        buf_.resize(std::max(buf_.size() * 2, used + n));
        at_ = buf_.data() + used;
        end_ = buf_.data() + buf_.size();
    }

    [[gnu::noinline]] void escaped(std::string_view s)
    {
        if (!validUtf8(s)) {
            raw(json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace));
            return;
        }
        put('"');
        std::size_t run = 0; // start of the bytes not yet copied
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c != '"' && c != '\\') {
                continue;
            }
            raw(s.substr(run, i - run));
            run = i + 1;
            switch (c) {
            case '"':
                raw("\\\"");
                break;
            case '\\':
                raw("\\\\");
                break;
            case '\b':
                raw("\\b");
                break;
            case '\t':
                raw("\\t");
                break;
            case '\n':
                raw("\\n");
                break;
            case '\f':
                raw("\\f");
                break;
            case '\r':
                raw("\\r");
                break;
            default: {
                static constexpr char kHex[] = "0123456789abcdef";
                const char escapedByte[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
                put(escapedByte, sizeof escapedByte);
            }
            }
        }
        raw(s.substr(run));
        put('"');
    }

    static constexpr char kDigitPairs[] = "00010203040506070809"
                                          "10111213141516171819"
                                          "20212223242526272829"
                                          "30313233343536373839"
                                          "40414243444546474849"
                                          "50515253545556575859"
                                          "60616263646566676869"
                                          "70717273747576777879"
                                          "80818283848586878889"
                                          "90919293949596979899";
    static constexpr std::size_t kStartRoom = 64 * 1024;
    std::vector<char>& buf_;
    NumberTexts& numbers_;
    char* at_ = nullptr;  // where the next byte goes
    char* end_ = nullptr; // the end of the room
};

// Writes the commas of a list: none before its first item, one before each other.
class TextOut::Separated {
public:
    explicit Separated(TextOut& w) : w_(w) {}

    // Called before each item; gives the writer to write it with.
    TextOut& next()
    {
        if (!first_) {
            w_.put(',');
        }
        first_ = false;
        return w_;
    }

private:
    TextOut& w_;
    bool first_ = true;
};

template <class List, class Each> void TextOut::array(const List& list, Each&& each)
{
    put('[');
    Separated items(*this);
    for (const auto& item : list) {
        items.next();
        each(item);
    }
    put(']');
}

template <class List, class Each> void TextOut::members(const List& list, Each&& each)
{
    put('{');
    Separated items(*this);
    for (const auto& [name, value] : list) {
        items.next().key(name);
        each(value);
    }
    put('}');
}

void TextOut::strings(const std::vector<std::string>& list)
{
    array(list, [this](const std::string& s) { str(s); });
}

template <class Event> void TextOut::names(const HandlerList<Event>& list)
{
    put('[');
    Separated items(*this);
    list.forEachName([&items](const std::string& name) { items.next().str(name); });
    put(']');
}

// The thread's writer, whose buffer and number texts are kept from answer to answer: `write`
// fills it, and the text it gives stays until the thread's next call.
template <class Write> std::string_view writeText(Write&& write)
{
    thread_local std::vector<char> buffer;
    // Made at the first answer rather than kept in place: every thread of the process gets
    // the program's thread-local storage, the graphics driver's dozens of helper threads
    // too, and forty kilobytes a thread would add up to more than a megabyte.
    thread_local std::unique_ptr<TextOut::NumberTexts> numbers;
    if (!numbers) {
        numbers = std::make_unique<TextOut::NumberTexts>();
    }
    TextOut w(buffer, *numbers);
    write(w);
    return w.text();
}

// The handlers of a node that has any, by event.
void writeHandlers(TextOut& w, const DisplayObject& node)
{
    w.put('{');
    TextOut::Separated events(w);
    auto event = [&events](std::string_view name, const auto& list) {
        if (!list.empty()) {
            TextOut& out = events.next();
            out.key(name);
            out.names(list);
        }
    };
    event("click", node.click);
    event("rollOver", node.rollOver);
    event("rollOut", node.rollOut);
    event("enterFrame", node.enterFrame);
    w.put('}');
}

// Each node type's name as a JSON string, quotes and all.
std::string_view quotedTypeName(NodeType type)
{
    static const auto kQuoted = [] {
        std::array<std::string, 5> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = json(nodeTypeName(static_cast<NodeType>(i))).dump();
        }
        return out;
    }();
    const auto index = static_cast<std::size_t>(type);
    return index < kQuoted.size() ? std::string_view(kQuoted[index]) : std::string_view(kQuoted[0]);
}

// What a text node shows: its fixed text's paragraphs by lines, else its text.
void writeShownText(TextOut& w, const DisplayObject& node)
{
    if (node.look && !node.look->paragraphs.empty()) {
        w.joinedStr(node.look->paragraphs,
                    [](const Paragraph& p) -> std::string_view { return p.text; });
    } else {
        w.str(node.text);
    }
}

// A node and its descendants; the stage position is carried down, added up in the same
// order as DisplayObject::stageX does, so that the figures agree to the last bit.
void writeNode(TextOut& w, const DisplayObject& node, double stageX, double stageY)
{
    if (node.name.empty()) {
        w.lit("{\"name\":null");
    } else {
        w.lit("{\"name\":");
        w.str(node.name);
    }
    const std::string_view type = quotedTypeName(node.type);
    // The fixed keys, the type, a flag, three numbers and the opening of the handlers.
    w.room(96 + type.size() + 3 * TextOut::kNumberRoom);
    w.copyLit(",\"type\":");
    w.copy(type.data(), type.size());
    w.copyLit(",\"visible\":");
    w.copyBool(node.visible);
    w.copyLit(",\"x\":");
    w.copyNumber(stageX);
    w.copyLit(",\"y\":");
    w.copyNumber(stageY);
    w.copyLit(",\"alpha\":");
    w.copyNumber(node.alpha);
    w.copyLit(",\"handlers\":");
    if (node.click.empty() && node.rollOver.empty() && node.rollOut.empty() &&
        node.enterFrame.empty()) {
        w.copyLit("{}");
    } else {
        writeHandlers(w, node);
    }
    if (node.type == NodeType::Text) {
        w.lit(",\"text\":");
        writeShownText(w, node);
    }
    if (node.type == NodeType::Checkbox) {
        w.lit(",\"selected\":");
        w.boolean(node.selected);
    }
    const auto& children = node.children();
    if (children.empty()) {
        w.lit(",\"children\":[]}");
        return;
    }
    w.lit(",\"children\":");
    w.array(children, [&w, stageX, stageY](const auto& c) {
        writeNode(w, *c, c->x + stageX, c->y + stageY);
    });
    w.put('}');
}

// The children of the stage's root, each with its place on the stage.
void writeStage(TextOut& w, const DisplayObject& root)
{
    const double rootX = stageX(root);
    const double rootY = stageY(root);
    w.array(root.children(),
            [&w, rootX, rootY](const auto& c) { writeNode(w, *c, c->x + rootX, c->y + rootY); });
}

void writeStoreValues(TextOut& w, const std::map<std::string, StoreValue>& values)
{
    w.members(values, [&w](const StoreValue& value) {
        if (const auto* b = std::get_if<bool>(&value)) {
            w.boolean(*b);
        } else if (const auto* d = std::get_if<double>(&value)) {
            w.number(*d);
        } else {
            w.str(std::get<std::string>(value));
        }
    });
}

void writeReview(TextOut& w, const CourseTimeline& course)
{
    const auto& review = course.context().review();
    w.lit("{\"due\":");
    w.integer(static_cast<std::int64_t>(review.duePhrases().size()));
    w.lit(",\"streak\":");
    w.integer(review.streak());
    w.lit(",\"phrases\":");
    w.array(review.phrasesInCourseOrder(), [&w](const ScheduledPhrase& p) {
        w.lit("{\"sound\":");
        w.str(p.sound);
        w.lit(",\"box\":");
        w.integer(p.box);
        w.lit(",\"due\":");
        w.str(formatDate(p.due));
        w.put('}');
    });
    w.put('}');
}

// The course's reported fields, by name, each as its type is written.
void writeFields(TextOut& w, const CourseTimeline& course)
{
    w.put('{');
    TextOut::Separated fields(w);
    for (const auto& field : course.fields().fields()) {
        fields.next().key(field.name);
        std::visit(
            [&w](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, double>) {
                    w.number(v);
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    w.integer(v);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    w.str(v);
                } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                    w.strings(v);
                } else {
                    w.array(v, [&w](std::int32_t n) { w.integer(n); });
                }
            },
            field.read());
    }
    w.put('}');
}

// The app's score and setting files as they are in the data folder, read past the
// storage's memory of writes that failed: a write kept for the run only is not a file.
void writeFiles(TextOut& w, HeadlessSession& session)
{
    w.put('{');
    TextOut::Separated files(w);
    session.ownedFiles().forEachReadable(
        [&files](const std::string& name, const std::string& bytes) {
            TextOut& out = files.next();
            out.key(name);
            out.str(bytes);
        });
    w.put('}');
}

// Those of the app's files whose last write or deletion failed, as the run keeps them in
// memory (null: deleted for this run only).
void writeUnsaved(TextOut& w, HeadlessSession& session)
{
    w.put('{');
    TextOut::Separated files(w);
    const auto* directory = dynamic_cast<const DirectoryStorage*>(&session.storage());
    if (directory != nullptr && !directory->unsaved().empty()) {
        const auto owned = ProgressFiles::ownedFileNames(session.content().catalogue.lessonCount());
        for (const auto& [name, content] : directory->unsaved()) {
            if (std::find(owned.begin(), owned.end(), name) == owned.end()) {
                continue;
            }
            files.next().key(name);
            if (content) {
                w.str(*content);
            } else {
                w.null();
            }
        }
    }
    w.put('}');
}

// The sounds played and the links opened since the last answer, and how many were let go.
void writeTaken(TextOut& w, const TakenRecords& taken)
{
    w.lit(",\"sounds\":");
    w.array(taken.sounds, [&w](const SoundPlay& p) {
        w.lit("{\"sound\":");
        w.str(p.sound);
        w.lit(",\"time\":");
        w.integer(p.timeMs);
        w.put('}');
    });
    w.lit(",\"links\":");
    w.strings(taken.links);
    if (taken.droppedSounds != 0 || taken.droppedLinks != 0) {
        w.lit(",\"dropped\":{\"sounds\":");
        w.integer(static_cast<std::int64_t>(taken.droppedSounds));
        w.lit(",\"links\":");
        w.integer(static_cast<std::int64_t>(taken.droppedLinks));
        w.put('}');
    }
}

// The whole answer, in the order the drive protocol gives its members.
void writeState(TextOut& w, HeadlessSession& session, const TakenRecords& taken)
{
    auto& course = session.course();
    w.lit("{\"ok\":true,\"time\":");
    w.integer(session.scheduler.nowMs());
    w.lit(",\"fps\":");
    w.integer(session.scheduler.fps());
    w.lit(",\"frame\":");
    w.integer(course.timeline().currentFrame());
    w.lit(",\"label\":");
    if (const auto label = course.timeline().currentLabel()) {
        w.str(*label);
    } else {
        w.null();
    }
    w.lit(",\"exited\":");
    w.boolean(session.exited());
    w.lit(",\"stage\":");
    writeStage(w, session.root());
    w.lit(",\"fields\":");
    writeFields(w, course);
    w.lit(",\"store\":");
    writeStoreValues(w, session.store().values());
    w.lit(",\"storeFlushed\":");
    writeStoreValues(w, session.store().flushedValues());
    w.lit(",\"files\":");
    writeFiles(w, session);
    w.lit(",\"unsaved\":");
    writeUnsaved(w, session);
    writeTaken(w, taken);
    w.lit(",\"keyHandlers\":{\"keyDown\":");
    w.names(session.keys.keyDown);
    w.lit(",\"keyUp\":");
    w.names(session.keys.keyUp);
    w.lit("},\"stageHandlers\":{\"swipe\":");
    w.names(session.gestures.swipe);
    w.lit("},\"review\":");
    writeReview(w, course);
    w.put('}');
}

template <class Write> json parsedText(Write&& write)
{
    return json::parse(writeText(std::forward<Write>(write)));
}

} // namespace

void appendStateText(std::string& out, HeadlessSession& session, const TakenRecords& taken)
{
    const std::string_view text =
        writeText([&session, &taken](TextOut& w) { writeState(w, session, taken); });
    // With room for the line end that the drive mode adds, so that adding it copies nothing.
    out.reserve(out.size() + text.size() + 1);
    out.append(text);
}

json stateJson(HeadlessSession& session, const TakenRecords& taken)
{
    return parsedText([&session, &taken](TextOut& w) { writeState(w, session, taken); });
}

json nodeJson(const DisplayObject& node)
{
    return parsedText([&node](TextOut& w) { writeNode(w, node, stageX(node), stageY(node)); });
}

json stageJson(const DisplayObject& root)
{
    return parsedText([&root](TextOut& w) { writeStage(w, root); });
}

json storeValuesJson(const std::map<std::string, StoreValue>& values)
{
    return parsedText([&values](TextOut& w) { writeStoreValues(w, values); });
}

} // namespace su
