/*
 * Parses content text as JSON and reads typed values out of the tree, reporting a mismatch as a
 * ContentError worded for the author of the file. A caller parses the bytes first, then walks down
 * with member and entry and converts a leaf with as. The caller carries the path along, built with
 * keyPath and indexPath, since a JSON value doesn't know where it stands. Syntax errors are placed
 * by line and column instead, because no tree exists yet. No state is kept between calls.
 */
#include "content/json_fields.h"

#include <cstdint>
#include <cstdio>

namespace su {

using nlohmann::json;

namespace {

// Where the parser stopped, as the author's editor counts: lines from 1, columns in bytes
// from 1.
struct TextPlace {
    std::size_t line = 1;
    std::size_t column = 1;
};

TextPlace placeOf(const std::string& bytes, std::size_t offset)
{
    TextPlace place;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++place.line;
            place.column = 1;
        } else {
            ++place.column;
        }
    }
    return place;
}

std::string shownByte(unsigned char c)
{
    if (c == '"') {
        return "a quotation mark";
    }
    // Only printable ASCII is quoted as it is; a control byte or one byte of a longer UTF-8
    // character would garble the message, so those are named or shown in hex.
    if (c >= 0x20 && c < 0x7f) {
        return "\"" + std::string(1, static_cast<char>(c)) + "\"";
    }
    if (c == '\n') {
        return "the end of a line";
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", c);
    return std::string("the byte ") + hex;
}

} // namespace

json parseContentJson(const std::string& bytes)
{
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
        throw ContentError("not valid JSON: the file is empty");
    }
    try {
        return json::parse(bytes);
    } catch (const json::parse_error& e) {
        // The parser counts the bytes it read; the last of them is the one it stopped at.
        const std::size_t offset = e.byte == 0 ? 0 : e.byte - 1;
        const TextPlace place = placeOf(bytes, offset);
        const std::string where = "not valid JSON at line " + std::to_string(place.line) +
                                  ", column " + std::to_string(place.column) + ": ";
        // At an early end the parser counts one byte beyond the text, so the offset equals the
        // size and there is no byte to show.
        if (offset >= bytes.size()) {
            throw ContentError(where + "the text ends before what it opened is closed");
        }
        throw ContentError(where + "unexpected " +
                           shownByte(static_cast<unsigned char>(bytes[offset])));
    }
}

std::string keyPath(const std::string& path, const std::string& key)
{
    return path.empty() ? key : path + "." + key;
}

std::string indexPath(const std::string& path, std::size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

std::string kindOf(const json& value)
{
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "a list";
    case json::value_t::string:
        return "a text";
    case json::value_t::boolean:
        return "true or false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "a whole number";
    case json::value_t::number_float:
        return "a number with a fraction";
    default:
        return "a value of another kind";
    }
}

void contentFault(const std::string& path, const std::string& what)
{
    // An empty path stands for the root of the file, which has no key to put before the message.
    throw ContentError(path.empty() ? what : path + ": " + what);
}

namespace {

// Never returns, because contentFault throws; the checks below rely on that and read the value
// right after them.
[[noreturn]] void wrongKind(const json& value, const std::string& path, const char* expected)
{
    contentFault(path, std::string("expected ") + expected + ", found " + kindOf(value));
}

} // namespace

template <> std::string as<std::string>(const json& value, const std::string& path)
{
    if (!value.is_string()) {
        wrongKind(value, path, "a text");
    }
    return value.get<std::string>();
}

template <> double as<double>(const json& value, const std::string& path)
{
    // Whole numbers pass too, so an author may write 3 for 3.0.
    if (!value.is_number()) {
        wrongKind(value, path, "a number");
    }
    return value.get<double>();
}

template <> int as<int>(const json& value, const std::string& path)
{
    // This goes by how the number was written: 3.0 is stored as a fraction and refused, though its
    // value is whole.
    if (!value.is_number_integer()) {
        wrongKind(value, path, "a whole number");
    }
    const auto n = value.get<std::int64_t>();
    // Checked while still 64 bits wide, so the cast to int below can't change n.
    if (n < -1'000'000'000 || n > 1'000'000'000) {
        contentFault(path, "the number " + std::to_string(n) + " is out of range");
    }
    return static_cast<int>(n);
}

template <> bool as<bool>(const json& value, const std::string& path)
{
    if (!value.is_boolean()) {
        wrongKind(value, path, "true or false");
    }
    return value.get<bool>();
}

const json& objectAt(const json& value, const std::string& path)
{
    if (!value.is_object()) {
        wrongKind(value, path.empty() ? "the file" : path, "an object");
    }
    return value;
}

const json& listAt(const json& value, const std::string& path)
{
    if (!value.is_array()) {
        wrongKind(value, path, "a list");
    }
    return value;
}

// The returned reference points into object, which must outlive it. A key that holds null counts
// as present and is returned.
const json& member(const json& object, const std::string& key, const std::string& path)
{
    const auto& o = objectAt(object, path);
    const auto it = o.find(key);
    if (it == o.end()) {
        contentFault(keyPath(path, key), "missing");
    }
    return *it;
}

const json& entry(const json& list, std::size_t index, const std::string& path)
{
    const auto& l = listAt(list, path);
    // Checked first because indexing a const list past its end is undefined. Index 2 of a
    // one-entry list at "a" reports "a[2]: missing (the list has 1 entry)".
    if (index >= l.size()) {
        contentFault(indexPath(path, index), "missing (the list has " + std::to_string(l.size()) +
                                                 (l.size() == 1 ? " entry)" : " entries)"));
    }
    return l[index];
}

} // namespace su
