#include "drive_state.h"

#include <algorithm>
#include <cmath>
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

json numberJson(double v)
{
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15) {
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

} // namespace su
