#include "drive_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <variant>

#include "storage/atomic_file.h"
#include "storage/directory_storage.h"
#include "storage/progress_files.h"

namespace su {

using json = nlohmann::ordered_json;

namespace {

json handlersJson(const DisplayObject& node)
{
    json out = json::object();
    const std::pair<const char*, std::vector<std::string>> events[] = {
        {"click", node.click.names()},
        {"rollOver", node.rollOver.names()},
        {"rollOut", node.rollOut.names()},
        {"enterFrame", node.enterFrame.names()},
    };
    for (const auto& [event, names] : events) {
        if (!names.empty()) {
            out[event] = names;
        }
    }
    return out;
}

// A whole number within the range where a double holds every integer is reported as an
// integer, as the phone's runtime prints it.
bool reportedWhole(double v)
{
    return std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15;
}

json numberJson(double v)
{
    if (reportedWhole(v)) {
        return static_cast<std::int64_t>(v);
    }
    if (!std::isfinite(v)) {
        return nullptr;
    }
    return v;
}

} // namespace

json nodeJson(const DisplayObject& node)
{
    json j;
    j["name"] = node.name.empty() ? json(nullptr) : json(node.name);
    j["type"] = nodeTypeName(node.type);
    j["visible"] = node.visible;
    j["x"] = numberJson(node.stageX());
    j["y"] = numberJson(node.stageY());
    j["alpha"] = numberJson(node.alpha);
    j["handlers"] = handlersJson(node);
    if (node.type == NodeType::Text) {
        j["text"] = node.displayText();
    }
    if (node.type == NodeType::Checkbox) {
        j["selected"] = node.selected;
    }
    json children = json::array();
    for (const auto& c : node.children()) {
        children.push_back(nodeJson(*c));
    }
    j["children"] = std::move(children);
    return j;
}

json stageJson(DisplayObject& root)
{
    json out = json::array();
    for (const auto& c : root.children()) {
        out.push_back(nodeJson(*c));
    }
    return out;
}

json fieldsJson(const CourseTimeline& c)
{
    json f = json::object();
    for (const auto& field : c.fields().fields()) {
        std::visit(
            [&f, &field](const auto& v) {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, double>) {
                    f[field.name] = numberJson(v);
                } else {
                    f[field.name] = v;
                }
            },
            field.read());
    }
    return f;
}

json storeValuesJson(const std::map<std::string, StoreValue>& values)
{
    json out = json::object();
    for (const auto& [key, value] : values) {
        if (const auto* b = std::get_if<bool>(&value)) {
            out[key] = *b;
        } else if (const auto* d = std::get_if<double>(&value)) {
            out[key] = numberJson(*d);
        } else {
            out[key] = std::get<std::string>(value);
        }
    }
    return out;
}

json ownedFilesJson(const std::filesystem::path& dataDir)
{
    // What is on the disk, read past the storage's memory of writes that failed: a write
    // kept for the run only is not a file.
    json out = json::object();
    for (const auto& name : ProgressFiles::ownedFileNames()) {
        if (ReadResult r = readSmallFile(dataDir / name); r.status == ReadStatus::ok) {
            out[name] = std::move(r.bytes);
        }
    }
    return out;
}

json unsavedFilesJson(const StorageDir& storage)
{
    json out = json::object();
    const auto* directory = dynamic_cast<const DirectoryStorage*>(&storage);
    if (directory == nullptr) {
        return out;
    }
    const auto owned = ProgressFiles::ownedFileNames();
    for (const auto& [name, content] : directory->unsaved()) {
        if (std::find(owned.begin(), owned.end(), name) != owned.end()) {
            out[name] = content ? json(*content) : json(nullptr);
        }
    }
    return out;
}

TakenRecords takeRecords(HeadlessSession& session)
{
    return TakenRecords{session.audio.takePlays(), session.links.takeLinks()};
}

json stateJson(HeadlessSession& session, const TakenRecords& taken)
{
    auto& course = session.course();
    json s;
    s["ok"] = true;
    s["time"] = session.scheduler.nowMs();
    s["fps"] = session.scheduler.fps();
    s["frame"] = course.timeline().currentFrame();
    const auto label = course.timeline().currentLabel();
    s["label"] = label ? json(*label) : json(nullptr);
    s["exited"] = session.exited();
    s["stage"] = stageJson(session.root());
    s["fields"] = fieldsJson(course);
    s["store"] = storeValuesJson(session.store().values());
    s["storeFlushed"] = storeValuesJson(session.store().flushedValues());
    s["files"] = ownedFilesJson(session.dataDir());
    s["unsaved"] = unsavedFilesJson(session.storage());
    json sounds = json::array();
    for (const auto& p : taken.sounds) {
        sounds.push_back(json{{"sound", p.sound}, {"time", p.timeMs}});
    }
    s["sounds"] = std::move(sounds);
    s["links"] = taken.links;
    s["keyHandlers"] =
        json{{"keyDown", session.keys.keyDown.names()}, {"keyUp", session.keys.keyUp.names()}};
    s["stageHandlers"] = json{{"swipe", session.gestures.swipe.names()}};
    return s;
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

// Writes JSON values the way the library's compact dump does, into a buffer that is kept
// from answer to answer, so that each small piece is one copy into room already there.
class TextOut {
public:
    explicit TextOut(std::vector<char>& buffer) : buf_(buffer)
    {
        if (buf_.size() < kStartRoom) {
            buf_.resize(kStartRoom);
        }
    }

    [[nodiscard]] std::string_view text() const { return {buf_.data(), used_}; }

    [[gnu::always_inline]] void put(const char* p, std::size_t n)
    {
        if (buf_.size() - used_ < n) [[unlikely]] {
            grow(n);
        }
        std::memcpy(buf_.data() + used_, p, n);
        used_ += n;
    }
    // A literal's length is known here, so that its copy is a few moves.
    template <std::size_t N> void lit(const char (&s)[N]) { put(s, N - 1); }
    void put(char c) { put(&c, 1); }
    void raw(std::string_view s) { put(s.data(), s.size()); }
    void key(std::string_view k)
    {
        str(k);
        put(':');
    }
    void boolean(bool b)
    {
        if (b) {
            lit("true");
        } else {
            lit("false");
        }
    }
    void null() { lit("null"); }
    template <class Int> void integer(Int v)
    {
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        put(buf, static_cast<std::size_t>(end - buf));
    }
    void number(double v)
    {
        // As reportedWhole, in two comparisons and a conversion (a NaN fails both).
        if (v > -9.0e15 && v < 9.0e15) {
            const auto whole = static_cast<std::int64_t>(v);
            if (static_cast<double>(whole) == v) {
                integer(whole);
                return;
            }
        }
        if (!std::isfinite(v)) {
            null();
        } else {
            // The library's own shortest round-trip form, so that the digits agree.
            char buf[64];
            const char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
            put(buf, static_cast<std::size_t>(end - buf));
        }
    }
    void str(std::string_view s)
    {
        // Most strings are plain printable ASCII: one scan, one copy.
        bool plain = true;
        for (const char ch : s) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
                plain = false;
                break;
            }
        }
        if (plain) {
            put('"');
            raw(s);
            put('"');
            return;
        }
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
                const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
                put(escaped, sizeof escaped);
            }
            }
        }
        raw(s.substr(run));
        put('"');
    }
    template <class List, class Each> void array(const List& list, Each&& each)
    {
        put('[');
        bool first = true;
        for (const auto& item : list) {
            if (!first) {
                put(',');
            }
            first = false;
            each(item);
        }
        put(']');
    }
    void strings(const std::vector<std::string>& list)
    {
        array(list, [this](const std::string& s) { str(s); });
    }

private:
    [[gnu::noinline]] void grow(std::size_t n)
    {
        buf_.resize(std::max(buf_.size() * 2, used_ + n));
    }

    static constexpr std::size_t kStartRoom = 64 * 1024;
    std::vector<char>& buf_;
    std::size_t used_ = 0; // the buffer beyond this is room, not text
};

void writeHandlers(TextOut& w, const DisplayObject& node)
{
    w.lit("{");
    bool first = true;
    const std::pair<const char*, const HandlerList<MouseEvent>*> mouse[] = {
        {"click", &node.click}, {"rollOver", &node.rollOver}, {"rollOut", &node.rollOut}};
    for (const auto& [event, list] : mouse) {
        if (!list->empty()) {
            if (!first) {
                w.put(',');
            }
            first = false;
            w.key(event);
            w.strings(list->names());
        }
    }
    if (!node.enterFrame.empty()) {
        if (!first) {
            w.put(',');
        }
        w.key("enterFrame");
        w.strings(node.enterFrame.names());
    }
    w.lit("}");
}

// A node and its descendants; the stage position is carried down, added up in the same
// order as DisplayObject::stageX does, so that the figures agree to the last bit.
void writeNode(TextOut& w, const DisplayObject& node, double stageX, double stageY)
{
    w.lit("{\"name\":");
    if (node.name.empty()) {
        w.null();
    } else {
        w.str(node.name);
    }
    w.lit(",\"type\":");
    w.str(nodeTypeName(node.type));
    w.lit(",\"visible\":");
    w.boolean(node.visible);
    w.lit(",\"x\":");
    w.number(stageX);
    w.lit(",\"y\":");
    w.number(stageY);
    w.lit(",\"alpha\":");
    w.number(node.alpha);
    w.lit(",\"handlers\":");
    writeHandlers(w, node);
    if (node.type == NodeType::Text) {
        w.lit(",\"text\":");
        w.str(node.displayText());
    }
    if (node.type == NodeType::Checkbox) {
        w.lit(",\"selected\":");
        w.boolean(node.selected);
    }
    w.lit(",\"children\":");
    w.array(node.children(), [&w, stageX, stageY](const auto& c) {
        writeNode(w, *c, c->x + stageX, c->y + stageY);
    });
    w.lit("}");
}

void writeStoreValues(TextOut& w, const std::map<std::string, StoreValue>& values)
{
    w.lit("{");
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first) {
            w.put(',');
        }
        first = false;
        w.key(key);
        if (const auto* b = std::get_if<bool>(&value)) {
            w.boolean(*b);
        } else if (const auto* d = std::get_if<double>(&value)) {
            w.number(*d);
        } else {
            w.str(std::get<std::string>(value));
        }
    }
    w.lit("}");
}

void writeFields(TextOut& w, const CourseTimeline& course)
{
    w.lit("{");
    bool first = true;
    for (const auto& field : course.fields().fields()) {
        if (!first) {
            w.put(',');
        }
        first = false;
        w.key(field.name);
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
    w.lit("}");
}

} // namespace

void appendStateText(std::string& out, HeadlessSession& session, const TakenRecords& taken)
{
    thread_local std::vector<char> buffer;
    TextOut w(buffer);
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
    DisplayObject& root = session.root();
    const double rootX = root.stageX();
    const double rootY = root.stageY();
    w.array(root.children(),
            [&w, rootX, rootY](const auto& c) { writeNode(w, *c, c->x + rootX, c->y + rootY); });
    w.lit(",\"fields\":");
    writeFields(w, course);
    w.lit(",\"store\":");
    writeStoreValues(w, session.store().values());
    w.lit(",\"storeFlushed\":");
    writeStoreValues(w, session.store().flushedValues());
    w.lit(",\"files\":{");
    bool first = true;
    session.ownedFiles().forEachReadable(
        [&w, &first](const std::string& name, const std::string& bytes) {
            if (!first) {
                w.put(',');
            }
            first = false;
            w.key(name);
            w.str(bytes);
        });
    w.lit("},\"unsaved\":{");
    first = true;
    if (const auto* directory = dynamic_cast<const DirectoryStorage*>(&session.storage())) {
        const auto owned = ProgressFiles::ownedFileNames();
        for (const auto& [name, content] : directory->unsaved()) {
            if (std::find(owned.begin(), owned.end(), name) == owned.end()) {
                continue;
            }
            if (!first) {
                w.put(',');
            }
            first = false;
            w.key(name);
            if (content) {
                w.str(*content);
            } else {
                w.null();
            }
        }
    }
    w.lit("},\"sounds\":");
    w.array(taken.sounds, [&w](const SoundPlay& p) {
        w.lit("{\"sound\":");
        w.str(p.sound);
        w.lit(",\"time\":");
        w.integer(p.timeMs);
        w.lit("}");
    });
    w.lit(",\"links\":");
    w.strings(taken.links);
    w.lit(",\"keyHandlers\":{\"keyDown\":");
    w.strings(session.keys.keyDown.names());
    w.lit(",\"keyUp\":");
    w.strings(session.keys.keyUp.names());
    w.lit("},\"stageHandlers\":{\"swipe\":");
    w.strings(session.gestures.swipe.names());
    w.lit("}}");
    // With room for the line end that the drive mode adds, so that adding it copies nothing.
    out.reserve(out.size() + w.text().size() + 1);
    out.append(w.text());
}

} // namespace su
