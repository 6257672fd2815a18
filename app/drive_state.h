#pragma once

// The drive protocol's view of the running app, as JSON.

#include <nlohmann/json.hpp>

#include "headless_session.h"

namespace su {

nlohmann::ordered_json nodeJson(const DisplayObject& node);
nlohmann::ordered_json stageJson(DisplayObject& root);
nlohmann::ordered_json fieldsJson(const CourseTimeline& course);
nlohmann::ordered_json storeValuesJson(const std::map<std::string, StoreValue>& values);
nlohmann::ordered_json ownedFilesJson(const StorageDir& storage);

} // namespace su
