#include "drive_executor.h"

#include <vector>

namespace su {

using json = nlohmann::ordered_json;

namespace {

// How a tap target is reported: by its PATH, or, when it is an unnamed part of a named
// instance (the splash's cover, the options menu's backdrop), by the PATH of the named
// instance that holds it, which is what a script can address. Null when no name leads
// to it at all.
json reportedPath(const DisplayObject& hit)
{
    std::vector<const DisplayObject*> chain;
    for (const DisplayObject* at = &hit; at != nullptr && at->parent() != nullptr;
         at = at->parent()) {
        chain.push_back(at);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend() && !(*it)->name.empty(); ++it) {
        path += (path.empty() ? "" : ".") + (*it)->name;
    }
    return path.empty() ? json(nullptr) : json(path);
}

json tap(const std::string& path, DriveTarget& target)
{
    auto* node = target.root().find(path);
    if (node == nullptr) {
        return driveFailure("tap: no instance " + path + " on stage");
    }
    if (!visibleOnStage(*node)) {
        return driveFailure("tap: " + path + " is not visible");
    }
    tap(*node);
    return json{{"ok", true}, {"tapped", path}};
}

json tapAt(double x, double y, DriveTarget& target)
{
    auto* hit = hitTest(target.root(), x, y);
    if (hit == nullptr) {
        return json{{"ok", true}, {"tapped", nullptr}};
    }
    const auto path = reportedPath(*hit);
    tap(*hit);
    return json{{"ok", true}, {"tapped", path}};
}

json key(const DriveCommand& c, DriveTarget& target)
{
    using Verb = DriveCommand::Verb;
    KeyEvents& keys = target.keys();
    if (c.verb == Verb::KeyUp) {
        return json{{"ok", true}, {"defaultPrevented", keys.deliverKeyUp(c.keyCode)}};
    }
    const bool prevented = keys.deliverKeyDown(c.keyCode);
    if (c.verb == Verb::Key) {
        keys.deliverKeyUp(c.keyCode);
    }
    return json{{"ok", true}, {"defaultPrevented", prevented}};
}

json refusedOnceExited(const std::string& word)
{
    return driveFailure(word + ": the app has exited");
}

} // namespace

json driveFailure(const std::string& what)
{
    return json{{"ok", false}, {"error", what}};
}

json executeDriveCommand(const DriveCommand& c, DriveTarget& target)
{
    if (target.exited() && driveWordActsOnApp(c.word)) {
        return refusedOnceExited(c.word);
    }
    using Verb = DriveCommand::Verb;
    switch (c.verb) {
    case Verb::State:
        return target.state();
    case Verb::Quit:
        target.quit();
        return json{{"ok", true}};
    case Verb::Restart:
        target.restart();
        return json{{"ok", true}};
    case Verb::Screenshot:
        return target.screenshot(c.path);
    case Verb::Tap:
        return tap(c.path, target);
    case Verb::TapAt:
        return tapAt(c.x, c.y, target);
    case Verb::Key:
    case Verb::KeyDown:
    case Verb::KeyUp:
        return key(c, target);
    case Verb::Swipe:
        target.gestures().deliverSwipe(c.swipeX, c.swipeY);
        return json{{"ok", true}};
    case Verb::Wait:
        // The clock's total stays far below where its microseconds would overflow.
        if (c.ms > kMaxClockMs - target.clockMs()) {
            return driveFailure("wait: the clock would pass " + std::to_string(kMaxClockMs) +
                                " ms");
        }
        return json{{"ok", true}, {"time", target.wait(c.ms)}};
    }
    return driveFailure("unknown command \"" + c.word + "\"");
}

json executeDriveLine(const std::string& line, DriveTarget& target)
{
    std::string error;
    std::string word;
    const auto command = parseDriveCommand(line, error, word);
    if (command) {
        return executeDriveCommand(*command, target);
    }
    // Once the app has exited, a command for it is refused before anything else is said
    // of it, even when its arguments do not read.
    if (target.exited() && driveWordActsOnApp(word)) {
        return refusedOnceExited(word);
    }
    return driveFailure(error);
}

} // namespace su
