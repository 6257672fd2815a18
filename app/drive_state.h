#pragma once

// The drive protocol's view of the running app, as JSON.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "headless_session.h"

namespace su {

// What a state answer reports and takes off its queue: the sounds played and the links
// opened since the last answer.
struct TakenRecords {
    std::vector<SoundPlay> sounds;
    std::vector<std::string> links;
    // How many of each were let go, past the most held between two answers; reported as
    // "dropped" only when any were.
    std::size_t droppedSounds = 0;
    std::size_t droppedLinks = 0;
};
TakenRecords takeRecords(HeadlessSession& session);

// The whole answer to `state`, as a JSON tree.
nlohmann::ordered_json stateJson(HeadlessSession& session, const TakenRecords& taken);
// The same answer written straight as text onto `out`, without a tree: byte for byte what
// the tree gives when dumped as the drive mode dumps its answers, at a small part of the
// cost. A string that is not valid UTF-8 is left to the JSON library, which replaces what
// does not decode.
void appendStateText(std::string& out, HeadlessSession& session, const TakenRecords& taken);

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
