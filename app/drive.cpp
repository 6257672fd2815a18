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
    std::string error;
    std::string word;
    const auto command = parseDriveCommand(line, error, word);
    if (command && command->verb == DriveCommand::Verb::State) {
        // The state answer, the largest and most asked for, is written straight as text.
        std::string answer;
        appendStateText(answer, session_, takeRecords(session_));
        session_.scheduler.runPosted();
        return answer;
    }
    json answer = command ? executeDriveCommand(*command, *this) : executeDriveLine(line, *this);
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
    return stateJson(session_, takeRecords(session_));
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
        // The answer and its line end go out in one write.
        std::string answer = drive.handle(line);
        answer += '\n';
        out.write(answer.data(), static_cast<std::streamsize>(answer.size()));
        out.flush();
    }
    return 0;
}

} // namespace su
