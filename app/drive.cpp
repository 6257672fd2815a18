#include "drive.h"

#include "backends/sdl/offscreen.h"
#include "backends/sdl/sdl_text.h"
#include "drive_command.h"
#include "drive_state.h"

namespace su {

using json = nlohmann::ordered_json;

namespace {

json failure(const std::string& what)
{
    return json{{"ok", false}, {"error", what}};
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
    std::string error;
    std::string word;
    const auto command = parseDriveCommand(line, error, word);
    // Once the app has exited, a command for it is refused before anything else is said
    // of it.
    if (session_.exited() && driveWordActsOnApp(word)) {
        return failure(word + ": the app has exited");
    }
    if (!command) {
        return failure(error);
    }
    const DriveCommand& c = *command;
    using Verb = DriveCommand::Verb;
    switch (c.verb) {
    case Verb::State:
        return state();
    case Verb::Quit:
        quit_ = true;
        return json{{"ok", true}};
    case Verb::Restart:
        session_.restart();
        return json{{"ok", true}};
    case Verb::Screenshot:
        return screenshot(c.path);
    case Verb::Tap: {
        auto* node = session_.root().find(c.path);
        if (node == nullptr) {
            return failure("tap: no instance " + c.path + " on stage");
        }
        if (!node->visibleOnStage()) {
            return failure("tap: " + c.path + " is not visible");
        }
        node->tap();
        return json{{"ok", true}, {"tapped", c.path}};
    }
    case Verb::TapAt: {
        auto* hit = session_.root().hitTest(c.x, c.y);
        if (hit == nullptr) {
            return json{{"ok", true}, {"tapped", nullptr}};
        }
        const auto path = reportedPath(*hit);
        hit->tap();
        return json{{"ok", true}, {"tapped", path}};
    }
    case Verb::Key: {
        const bool prevented = session_.keys.deliverKeyDown(c.keyCode);
        session_.keys.deliverKeyUp(c.keyCode);
        return json{{"ok", true}, {"defaultPrevented", prevented}};
    }
    case Verb::KeyDown:
        return json{{"ok", true}, {"defaultPrevented", session_.keys.deliverKeyDown(c.keyCode)}};
    case Verb::KeyUp:
        return json{{"ok", true}, {"defaultPrevented", session_.keys.deliverKeyUp(c.keyCode)}};
    case Verb::Swipe:
        session_.gestures.deliverSwipe(c.swipeX, c.swipeY);
        return json{{"ok", true}};
    case Verb::Wait:
        if (c.ms > kMaxClockMs - session_.scheduler.nowMs()) {
            return failure("wait: the clock would pass " + std::to_string(kMaxClockMs) + " ms");
        }
        session_.wait(c.ms);
        return json{{"ok", true}, {"time", session_.scheduler.nowMs()}};
    }
    return failure("unknown command \"" + word + "\"");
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
    s["files"] = ownedFilesJson(session_.dataDir());
    s["unsaved"] = unsavedFilesJson(session_.storage());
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

namespace {

enum class LineRead { line, tooLong, end };

// Reads one line, keeping at most kMaxDriveLineBytes of it: a longer one is read to its
// end and dropped, so that one huge line costs no memory.
LineRead readLine(std::istream& in, std::string& line)
{
    line.clear();
    std::streambuf* buf = in.rdbuf();
    bool any = false;
    bool tooLong = false;
    for (;;) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            if (!any) {
                return LineRead::end;
            }
            break;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        if (line.size() < kMaxDriveLineBytes) {
            line.push_back(static_cast<char>(c));
        } else {
            tooLong = true;
        }
    }
    return tooLong ? LineRead::tooLong : LineRead::line;
}

} // namespace

int runDrive(HeadlessSession& session, std::istream& in, std::ostream& out)
{
    DriveSession drive(session);
    std::string line;
    while (!drive.quitRequested()) {
        const LineRead read = readLine(in, line);
        if (read == LineRead::end) {
            break;
        }
        if (read == LineRead::tooLong) {
            out << failure("the line is longer than " + std::to_string(kMaxDriveLineBytes) +
                           " bytes")
                       .dump()
                << '\n'
                << std::flush;
            continue;
        }
        out << drive.handle(line) << '\n' << std::flush;
    }
    return 0;
}

} // namespace su
