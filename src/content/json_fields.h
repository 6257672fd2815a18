#pragma once

// Reading the authored JSON files so that every fault is said in plain words and where:
// each value read comes with its key path from the top of its file ("instances[3].rect[0]"),
// and its kind is checked before it is taken, so that a fault reads "instances[3].rect[0]:
// expected a number, found a text" rather than in the JSON library's own terms.

#include <cstddef>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace su {

// A fault of the content that already names its key path.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's text as JSON; a syntax fault says where (line and column) and what was found.
// `ContentError` without a key path.
nlohmann::json parseContentJson(const std::string& bytes);

// Key paths: "a.b", "a[3]"; at the top of the file a key is its own path.
std::string keyPath(const std::string& path, const std::string& key);
std::string indexPath(const std::string& path, std::size_t index);

// "a text", "a number", "a list", …: a value's kind in the words the messages use.
std::string kindOf(const nlohmann::json& value);

// Throws "PATH: WHAT" (or "WHAT" at the top of the file).
[[noreturn]] void contentFault(const std::string& path, const std::string& what);

// The value at `path`, of the kind T (std::string, double, int or bool): a whole number for
// an int, any number for a double.
template <class T> T as(const nlohmann::json& value, const std::string& path);
template <> std::string as<std::string>(const nlohmann::json& value, const std::string& path);
template <> double as<double>(const nlohmann::json& value, const std::string& path);
template <> int as<int>(const nlohmann::json& value, const std::string& path);
template <> bool as<bool>(const nlohmann::json& value, const std::string& path);

// The member `key` of the object at `path`, which must be there.
const nlohmann::json& member(const nlohmann::json& object, const std::string& key,
                             const std::string& path);
// Entry `index` of the list at `path`, which must be there.
const nlohmann::json& entry(const nlohmann::json& list, std::size_t index, const std::string& path);
// The value at `path`, which must be a list (or an object).
const nlohmann::json& listAt(const nlohmann::json& value, const std::string& path);
const nlohmann::json& objectAt(const nlohmann::json& value, const std::string& path);

// The member `key` of the object at `path` as a T, or `otherwise` when it is not there.
template <class T>
T optional(const nlohmann::json& object, const std::string& key, T otherwise,
           const std::string& path)
{
    if (!objectAt(object, path).contains(key)) {
        return otherwise;
    }
    return as<T>(object[key], keyPath(path, key));
}

// The member `key` of the object at `path` as a T; it must be there.
template <class T>
T required(const nlohmann::json& object, const std::string& key, const std::string& path)
{
    return as<T>(member(object, key, path), keyPath(path, key));
}

} // namespace su
