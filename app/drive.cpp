#include "drive.h"

#include "backends/sdl/offscreen.h"
#include "backends/sdl/sdl_text.h"
#include "drive_state.h"

namespace su {

using json = nlohmann::ordered_json;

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
    json answer = executeDriveLine(line, *this);
    // Whatever the app posted meanwhile (file-closed notifications) runs now.
    session_.scheduler.runPosted();
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::int64_t DriveSession::clockMs() const
{
    return session_.scheduler.nowMs();
}

std::int64_t DriveSession::wait(std::int64_t ms)
{
    session_.wait(ms);
    return session_.scheduler.nowMs();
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
        return driveFailure("screenshot " + file + ": " + error);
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
            out << driveFailure("the line is longer than " + std::to_string(kMaxDriveLineBytes) +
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
