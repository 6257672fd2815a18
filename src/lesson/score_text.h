#pragma once

// How the main menu reads what is stored: the score texts of its lesson tiles and the
// stored selection.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace su {

// Splits a score text at every "|", keeping empty fields, as the tiles show them.
std::vector<std::string> splitScoreText(const std::string& text);
// A score field read as a number and truncated toward zero; not a number counts as 0.
std::int32_t scoreFieldToInt(const std::string& field);
// The tile to highlight for a stored lessonSelected, of `lessonCount` tiles: falsy gives
// 1, the numbers of the other tiles but the last themselves, anything else the last tile.
int restoredSelection(const std::optional<StoreValue>& stored, int lessonCount);
// "part<n>.<part>", the path of a part of lesson tile n.
std::string tilePath(int n, std::string_view part);

} // namespace su
