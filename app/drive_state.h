#pragma once

// The drive protocol's view of the running app, as JSON.

#include <nlohmann/json.hpp>

#include "headless_session.h"

namespace su {

nlohmann::ordered_json nodeJson(const DisplayObject& node);
nlohmann::ordered_json stageJson(DisplayObject& root);
nlohmann::ordered_json fieldsJson(const CourseTimeline& course);
nlohmann::ordered_json storeValuesJson(const std::map<std::string, StoreValue>& values);
// The app's score and setting files as they are in the data folder.
nlohmann::ordered_json ownedFilesJson(const std::filesystem::path& dataDir);
// Those of them whose last write or deletion failed, as the run keeps them in memory
// (null: deleted for this run only).
nlohmann::ordered_json unsavedFilesJson(const StorageDir& storage);

} // namespace su
