/*
 * Records sound, link and font requests in memory instead of acting on them. Each play is stamped
 * with the scheduler's time and put in two bounded queues, one drained by the caller and one kept
 * as history. Links have only a drained queue.
 */
#include "backends/headless/headless_platform.h"

#include <algorithm>
#include <iterator>

namespace su {

bool RecordingAudio::load(const std::string& assetName)
{
    return known.empty() || std::find(known.begin(), known.end(), assetName) != known.end();
}

int RecordingAudio::play(const std::string& assetName)
{
    SoundPlay p{assetName, scheduler_.nowMs()};
    pending_.push_back(p);
    // Checked after the push, so the 10,001st untaken play evicts the first and adds 1 to
    // dropped_.
    if (pending_.size() > kHeldPlays) {
        pending_.pop_front();
        ++dropped_;
    }
    all_.push_back(p);
    if (all_.size() > kKeptPlays) {
        all_.pop_front();
    }
    // Numbering starts at 1 and carries on across newRun.
    return ++channels_;
}

std::vector<SoundPlay> RecordingAudio::takePlays()
{
    std::vector<SoundPlay> out(std::make_move_iterator(pending_.begin()),
                               std::make_move_iterator(pending_.end()));
    // Moving out leaves the emptied entries queued until this clear; dropped_ is left for
    // takeDroppedPlays.
    pending_.clear();
    return out;
}

void RecordingLinks::open(const std::string& url)
{
    pending_.push_back(url);
    if (pending_.size() > kHeldLinks) {
        pending_.pop_front();
        ++dropped_;
    }
}

std::vector<std::string> RecordingLinks::takeLinks()
{
    std::vector<std::string> out(std::make_move_iterator(pending_.begin()),
                                 std::make_move_iterator(pending_.end()));
    pending_.clear();
    return out;
}

bool HeadlessText::registerFont(const std::string& family, bool bold, const std::string& asset)
{
    fonts.push_back({family, bold, asset});
    return true;
}

} // namespace su
