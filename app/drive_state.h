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

// The answer to `state`, written onto `out` as one line of compact JSON (without its line
// end): its members in the drive protocol's order, strings escaped and numbers formatted as
// the JSON library's own compact dump gives them. A string that is not valid UTF-8 is left
// to the JSON library, which replaces what does not decode.
void appendStateText(std::string& out, HeadlessSession& session, const TakenRecords& taken);

// The same answer, and parts of it as it reports them, read back into a JSON tree from the
// text above: for callers that want a tree (the drive commands' executor, tests), at the
// cost of a parse.
nlohmann::ordered_json stateJson(HeadlessSession& session, const TakenRecords& taken);
nlohmann::ordered_json nodeJson(const DisplayObject& node);
nlohmann::ordered_json stageJson(const DisplayObject& root);
nlohmann::ordered_json storeValuesJson(const std::map<std::string, StoreValue>& values);

} // namespace su
