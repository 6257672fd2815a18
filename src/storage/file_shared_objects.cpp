#include "storage/file_shared_objects.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace su {
namespace {

using nlohmann::json;

// Reads only the top level of the file as it streams past, so that hostile input (deep
// nesting, enormous arrays) costs no more than a counter and is never built in memory.
class TopLevelValues : public nlohmann::json_sax<json> {
public:
    std::map<std::string, StoreValue> values;

    bool null() override { return nothing(); }
    bool boolean(bool val) override { return scalar(StoreValue{val}); }
    bool number_integer(number_integer_t val) override
    {
        return scalar(StoreValue{static_cast<double>(val)});
    }
    bool number_unsigned(number_unsigned_t val) override
    {
        return scalar(StoreValue{static_cast<double>(val)});
    }
    bool number_float(number_float_t val, const string_t& /*text*/) override
    {
        return scalar(StoreValue{static_cast<double>(val)});
    }
    bool string(string_t& val) override { return scalar(StoreValue{std::move(val)}); }
    bool binary(binary_t& /*val*/) override { return nothing(); }
    bool start_object(std::size_t /*elements*/) override { return open(); }
    bool key(string_t& val) override
    {
        if (depth_ == 1) {
            key_ = std::move(val);
        }
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t /*elements*/) override { return depth_ > 0 && open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                     const nlohmann::detail::exception& /*ex*/) override
    {
        return false;
    }

private:
    // A scalar at the top means the file is not an object of values; one inside a nested
    // array or object is of no use to a store and is skipped.
    bool scalar(StoreValue v)
    {
        if (depth_ == 0) {
            return false;
        }
        if (depth_ == 1) {
            values.insert_or_assign(key_, std::move(v));
        }
        return true;
    }
    // A value a store cannot hold (null, binary): skipped, but never the whole file.
    [[nodiscard]] bool nothing() const { return depth_ != 0; }
    bool open()
    {
        ++depth_;
        return true;
    }
    bool close()
    {
        --depth_;
        return true;
    }

    std::size_t depth_ = 0;
    std::string key_;
};

std::string quoted(const std::string& s)
{
    // Text that is not valid UTF-8 cannot go into JSON as it is; the odd bytes become
    // replacement characters rather than losing the whole store.
    return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string encodeNumber(double d)
{
    // Not-a-number and infinities have no JSON spelling; they are written as null and so
    // read back as absent, which converts the same way for not-a-number.
    if (!std::isfinite(d)) {
        return "null";
    }
    constexpr double kInt64Limit = 9223372036854775808.0;
    if (std::trunc(d) == d && d > -kInt64Limit && d < kInt64Limit) {
        return json(static_cast<std::int64_t>(d)).dump();
    }
    return json(d).dump();
}

std::string encodeValue(const StoreValue& v)
{
    if (const bool* b = std::get_if<bool>(&v)) {
        return *b ? "true" : "false";
    }
    if (const double* d = std::get_if<double>(&v)) {
        return encodeNumber(*d);
    }
    return quoted(std::get<std::string>(v));
}

bool isPlainName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

std::string encodeStoreValues(const std::map<std::string, StoreValue>& values)
{
    if (values.empty()) {
        return "{}\n";
    }
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first) {
            out += ",\n";
        }
        first = false;
        out += "  " + quoted(key) + ": " + encodeValue(value);
    }
    out += "\n}\n";
    return out;
}

namespace {

// Finds where the string that opens at `at` ends (just past its closing quote); npos when
// it does not end.
std::size_t stringEnd(const std::string& text, std::size_t at)
{
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::string::npos;
}

std::size_t skipSpace(const std::string& text, std::size_t at)
{
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
        ++at;
    }
    return at;
}

// Where the value that starts at `at` ends: at the comma or brace that follows it at the
// top level; npos when the text ends first.
std::size_t valueEnd(const std::string& text, std::size_t at)
{
    std::size_t depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            i = stringEnd(text, i);
            if (i == std::string::npos) {
                return i;
            }
            --i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) {
                return i;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// Reads one member of the object from its key as written (in its quotes) and its value's
// text; a member that cannot be read is left out and named in `dropped`.
void decodeMember(const std::string& rawKey, const std::string& valueText,
                  std::map<std::string, StoreValue>& values, std::vector<std::string>* dropped)
{
    TopLevelValues one;
    const std::string wrapped = "{\"v\":" + valueText + "}";
    std::string key;
    bool keyRead = true;
    try {
        key = json::parse(rawKey).get<std::string>();
    } catch (const json::exception&) {
        keyRead = false;
    }
    if (keyRead && json::sax_parse(wrapped, &one)) {
        if (auto it = one.values.find("v"); it != one.values.end()) {
            values[key] = std::move(it->second);
        }
    } else if (dropped != nullptr) {
        dropped->push_back(keyRead ? key : rawKey.substr(1, rawKey.size() - 2));
    }
}

} // namespace

std::optional<std::map<std::string, StoreValue>>
decodeStoreValues(const std::string& text, std::vector<std::string>* dropped)
{
    // The object is split into its keys and values first, and each is read on its own, so
    // that one value that cannot be read (a stray byte that is not UTF-8, a number beyond
    // any double) costs only its own key.
    std::map<std::string, StoreValue> values;
    // A UTF-8 byte-order mark, which some editors add, is no part of the object.
    std::size_t at = skipSpace(text, text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    if (at >= text.size() || text[at] != '{') {
        return std::nullopt;
    }
    at = skipSpace(text, at + 1);
    if (at < text.size() && text[at] == '}') {
        return skipSpace(text, at + 1) == text.size() ? std::optional(values) : std::nullopt;
    }
    for (;;) {
        if (at >= text.size() || text[at] != '"') {
            return std::nullopt;
        }
        const std::size_t keyEnd = stringEnd(text, at);
        if (keyEnd == std::string::npos) {
            return std::nullopt;
        }
        const std::string rawKey = text.substr(at, keyEnd - at);
        at = skipSpace(text, keyEnd);
        if (at >= text.size() || text[at] != ':') {
            return std::nullopt;
        }
        const std::size_t start = at + 1;
        const std::size_t end = valueEnd(text, start);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        decodeMember(rawKey, text.substr(start, end - start), values, dropped);
        at = end;
        if (text[at] == '}') {
            break;
        }
        at = skipSpace(text, at + 1);
    }
    if (skipSpace(text, at + 1) != text.size()) {
        return std::nullopt;
    }
    return values;
}

FileSharedObject::FileSharedObject(std::filesystem::path file) : file_(std::move(file))
{
    if (!file_.empty()) {
        load();
    }
}

void FileSharedObject::load()
{
    ReadResult r = readSmallFile(file_, kMaxStoreFileBytes);
    switch (r.status) {
    case ReadStatus::absent:
        return;
    case ReadStatus::notRegular:
        // What is there is not ours to replace: the run's settings stay in memory.
        keepOffDisk_ = true;
        printWarning("spanish-unit1: ignoring " + file_.string() +
                     ": it is not a regular file (settings are kept for this run only)");
        return;
    case ReadStatus::unreadable:
        // It may hold the learner's settings still; writing over it would lose them.
        keepOffDisk_ = true;
        printWarning("spanish-unit1: cannot read " + file_.string() + ": " + errorText(r.error) +
                     " (it is left as it is; settings are kept for this run only)");
        return;
    case ReadStatus::tooLarge:
        setAside("larger than " + std::to_string(kMaxStoreFileBytes / 1024) + " KiB");
        return;
    case ReadStatus::ok:
        break;
    }
    std::vector<std::string> dropped;
    auto decoded = decodeStoreValues(r.bytes, &dropped);
    if (!decoded) {
        setAside("not a JSON object of settings");
        return;
    }
    for (const auto& key : dropped) {
        printWarning("spanish-unit1: ignoring the setting " + quoted(key) + " in " +
                     file_.string() + ": its value cannot be read");
    }
    values_ = std::move(*decoded);
    flushed_ = values_;
}

void FileSharedObject::setAside(const std::string& why)
{
    std::string error;
    const auto brokenPath = moveAside(file_, error);
    if (!brokenPath) {
        printWarning("spanish-unit1: " + file_.string() + " is damaged (" + why +
                     ") and could not be set aside: " + error + "; starting with empty settings");
        return;
    }
    printWarning("spanish-unit1: " + file_.string() + " is damaged (" + why + "); set aside as " +
                 brokenPath->string() + ", starting with empty settings");
}

std::optional<StoreValue> FileSharedObject::get(const std::string& key) const
{
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void FileSharedObject::set(const std::string& key, StoreValue value)
{
    values_[key] = std::move(value);
}

bool FileSharedObject::flush()
{
    if (file_.empty()) {
        reporter_.report("name", "spanish-unit1: a settings store has a name that cannot be a "
                                 "file name (settings are kept for this run only)");
        return false;
    }
    if (keepOffDisk_) {
        reporter_.report("kept off disk", "spanish-unit1: not saving " + file_.string() +
                                              ": it could not be read at start (settings are "
                                              "kept for this run only)");
        return false;
    }
    const std::string text = encodeStoreValues(values_);
    if (text.size() > kMaxStoreFileBytes) {
        reporter_.report("size", "spanish-unit1: cannot save " + file_.string() +
                                     ": the settings exceed " +
                                     std::to_string(kMaxStoreFileBytes / 1024) +
                                     " KiB (they are kept for this run only)");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    const WriteResult r = writeFileAtomically(file_, text);
    if (!r.ok) {
        reporter_.report("write " + errorText(r.error),
                         "spanish-unit1: cannot save " + file_.string() + ": " +
                             errorText(r.error) +
                             " (settings are kept in memory, and saved with the next change "
                             "that can be written)");
        ++failures_;
        problem_ =
            "cannot save progress in " + file_.parent_path().string() + ": " + errorText(r.error);
        return false;
    }
    if (problem_) {
        problem_.reset();
        std::fprintf(stderr, "spanish-unit1: %s is saved again\n", file_.c_str());
    }
    if (onSaved_ && *onSaved_) {
        (*onSaved_)();
    }
    if (r.error != 0) {
        reporter_.report("sync " + errorText(r.error),
                         "spanish-unit1: cannot sync the directory of " + file_.string() + ": " +
                             errorText(r.error) + " (settings may not survive a power failure)");
    }
    flushed_ = values_;
    return true;
}

FileSharedObjectStore::FileSharedObjectStore(std::filesystem::path dir) : dir_(std::move(dir))
{
}

std::filesystem::path FileSharedObjectStore::fileOf(const std::string& name) const
{
    return dir_ / (name + ".store.json");
}

std::optional<std::string> FileSharedObjectStore::saveProblem() const
{
    for (const auto& [name, object] : objects_) {
        if (object->saveProblem()) {
            return object->saveProblem();
        }
    }
    return std::nullopt;
}

void FileSharedObjectStore::retryFailed()
{
    for (auto& [name, object] : objects_) {
        if (object->saveProblem()) {
            const auto keep = std::exchange(*onSaved_, {}); // no call back while retrying
            object->flush();
            *onSaved_ = keep;
        }
    }
}

void FileSharedObjectStore::setOnSaved(std::function<void()> onSaved)
{
    *onSaved_ = std::move(onSaved);
}

int FileSharedObjectStore::saveFailures() const
{
    int n = 0;
    for (const auto& [name, object] : objects_) {
        n += object->saveFailures();
    }
    return n;
}

SharedObject& FileSharedObjectStore::getLocal(const std::string& name)
{
    auto& slot = objects_[name];
    if (!slot) {
        slot = std::make_unique<FileSharedObject>(isPlainName(name) ? fileOf(name)
                                                                    : std::filesystem::path{});
        slot->setOnSaved(onSaved_);
    }
    return *slot;
}

} // namespace su
