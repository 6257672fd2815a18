#include "drive.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "drive_state.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_text.h"

namespace su {

using json = nlohmann::ordered_json;

namespace {

constexpr std::int64_t kMaxWaitMs = 1'000'000'000'000; // about thirty years

json failure(const std::string& what)
{
    return json{{"ok", false}, {"error", what}};
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        out.push_back(w);
    }
    return out;
}

template <typename T> std::optional<T> parseWhole(const std::string& s)
{
    T value{};
    const auto* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseCoordinate(const std::string& s)
{
    double value = 0;
    const auto* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parseKey(const std::string& k)
{
    if (k == "back") {
        return kBackKeyCode;
    }
    if (k == "menu") {
        return kMenuKeyCode;
    }
    return parseWhole<int>(k);
}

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

} // namespace

DriveSession::DriveSession(HeadlessSession& session) : session_(session)
{
}

DriveSession::~DriveSession() = default;

std::string DriveSession::handle(const std::string& rawLine)
{
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    json answer = run(line);
    // Whatever the app posted meanwhile (file-closed notifications) runs now.
    session_.scheduler.runPosted();
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

json DriveSession::run(const std::string& line)
{
    const auto w = words(line);
    if (w.empty()) {
        return failure("empty command");
    }
    const std::string& cmd = w[0];
    auto args = [&w](std::size_t n) { return w.size() == n + 1; };

    if (cmd == "state") {
        if (!args(0)) {
            return failure("state takes no arguments");
        }
        return state();
    }
    if (cmd == "quit") {
        if (!args(0)) {
            return failure("quit takes no arguments");
        }
        quit_ = true;
        return json{{"ok", true}};
    }
    if (cmd == "restart") {
        if (!args(0)) {
            return failure("restart takes no arguments");
        }
        session_.restart();
        return json{{"ok", true}};
    }
    if (cmd == "screenshot") {
        const auto at = line.find("screenshot");
        std::string file = line.substr(at + 10);
        const auto first = file.find_first_not_of(" \t");
        file = first == std::string::npos ? "" : file.substr(first);
        if (file.empty()) {
            return failure("screenshot needs a file name");
        }
        return screenshot(file);
    }

    const bool known = cmd == "tap" || cmd == "tapat" || cmd == "key" || cmd == "keydown" ||
                       cmd == "keyup" || cmd == "swipe" || cmd == "wait";
    if (!known) {
        return failure("unknown command \"" + cmd + "\"");
    }
    if (session_.exited()) {
        return failure(cmd + ": the app has exited");
    }

    if (cmd == "tap") {
        if (!args(1)) {
            return failure("tap needs one PATH");
        }
        auto* node = session_.root().find(w[1]);
        if (node == nullptr) {
            return failure("tap: no instance " + w[1] + " on stage");
        }
        if (!node->visibleOnStage()) {
            return failure("tap: " + w[1] + " is not visible");
        }
        node->tap();
        return json{{"ok", true}, {"tapped", w[1]}};
    }
    if (cmd == "tapat") {
        if (!args(2)) {
            return failure("tapat needs X and Y");
        }
        const auto x = parseCoordinate(w[1]);
        const auto y = parseCoordinate(w[2]);
        if (!x || !y) {
            return failure("tapat: X and Y must be numbers");
        }
        auto* hit = session_.root().hitTest(*x, *y);
        if (hit == nullptr) {
            return json{{"ok", true}, {"tapped", nullptr}};
        }
        const auto path = reportedPath(*hit);
        hit->tap();
        return json{{"ok", true}, {"tapped", path}};
    }
    if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
        if (!args(1)) {
            return failure(cmd + " needs a key: back, menu or a key code");
        }
        const auto code = parseKey(w[1]);
        if (!code) {
            return failure(cmd + ": unknown key \"" + w[1] + "\"");
        }
        bool prevented = false;
        if (cmd == "key") {
            prevented = session_.keys.deliverKeyDown(*code);
            session_.keys.deliverKeyUp(*code);
        } else if (cmd == "keydown") {
            prevented = session_.keys.deliverKeyDown(*code);
        } else {
            prevented = session_.keys.deliverKeyUp(*code);
        }
        return json{{"ok", true}, {"defaultPrevented", prevented}};
    }
    if (cmd == "swipe") {
        if (!args(1)) {
            return failure("swipe needs a direction: left, right, up or down");
        }
        const std::string& d = w[1];
        if (d == "left") {
            session_.gestures.deliverSwipe(-1, 0);
        } else if (d == "right") {
            session_.gestures.deliverSwipe(1, 0);
        } else if (d == "up") {
            session_.gestures.deliverSwipe(0, -1);
        } else if (d == "down") {
            session_.gestures.deliverSwipe(0, 1);
        } else {
            return failure("swipe: unknown direction \"" + d + "\"");
        }
        return json{{"ok", true}};
    }
    // wait
    if (!args(1)) {
        return failure("wait needs a number of milliseconds");
    }
    const auto ms = parseWhole<std::int64_t>(w[1]);
    if (!ms || *ms < 0 || *ms > kMaxWaitMs) {
        return failure("wait: MS must be a whole number from 0 to " + std::to_string(kMaxWaitMs));
    }
    session_.wait(*ms);
    return json{{"ok", true}, {"time", session_.scheduler.nowMs()}};
}

json DriveSession::state()
{
    auto& course = session_.course();
    json s;
    s["ok"] = true;
    s["time"] = session_.scheduler.nowMs();
    s["fps"] = session_.scheduler.fps();
    s["frame"] = course.timeline().currentFrame();
    const auto label = course.timeline().currentLabel();
    s["label"] = label ? json(*label) : json(nullptr);
    s["exited"] = session_.exited();
    s["stage"] = stageJson(session_.root());
    s["fields"] = fieldsJson(course);
    s["store"] = storeValuesJson(session_.store().values());
    s["storeFlushed"] = storeValuesJson(session_.store().flushedValues());
    s["files"] = ownedFilesJson(session_.storage());
    json sounds = json::array();
    for (const auto& p : session_.audio.takePlays()) {
        sounds.push_back(json{{"sound", p.sound}, {"time", p.timeMs}});
    }
    s["sounds"] = std::move(sounds);
    s["links"] = session_.links.takeLinks();
    s["keyHandlers"] =
        json{{"keyDown", session_.keys.keyDown.names()}, {"keyUp", session_.keys.keyUp.names()}};
    s["stageHandlers"] = json{{"swipe", session_.gestures.swipe.names()}};
    return s;
}

json DriveSession::screenshot(const std::string& file)
{
    if (!fonts_) {
        fonts_ = std::make_unique<SdlText>();
        fonts_->registerFont("Verdana", false, session_.content().fontRegular);
        fonts_->registerFont("Verdana", true, session_.content().fontBold);
    }
    std::string error;
    if (!renderStageToPng(session_.root(), *fonts_, session_.content().dir, file, 1.0, &error)) {
        return failure("screenshot " + file + ": " + error);
    }
    return json{{"ok", true}, {"file", file}};
}

int runDrive(HeadlessSession& session, std::istream& in, std::ostream& out)
{
    DriveSession drive(session);
    std::string line;
    while (!drive.quitRequested() && std::getline(in, line)) {
        out << drive.handle(line) << '\n' << std::flush;
    }
    return 0;
}

} // namespace su
