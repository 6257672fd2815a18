#include "drive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

#include "backends/sdl/offscreen.h"
#include "backends/sdl/sdl_text.h"
#include "drive_state.h"
#include "runtime/log.h"

namespace su {

using json = nlohmann::ordered_json;

DriveSession::DriveSession(HeadlessSession& session) : session_(session)
{
}

DriveSession::~DriveSession() = default;

std::string DriveSession::handle(const std::string& line)
{
    std::string answer;
    handle(line, answer);
    return answer;
}

void DriveSession::handle(const std::string& rawLine, std::string& out)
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
        appendStateText(out, session_, takeRecords(session_));
        session_.scheduler.runPosted();
        return;
    }
    json answer = command ? executeDriveCommand(*command, *this) : executeDriveLine(line, *this);
    // Whatever the app posted meanwhile (file-closed notifications) runs now.
    session_.scheduler.runPosted();
    out += answer.dump(-1, ' ', false, json::error_handler_t::replace);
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

enum class LineRead { line, tooLong, cutOff, end };

// The command lines of the input, read in as large pieces as the input has ready. It can
// tell whether a whole line is already at hand, so that the answers given so far need go
// out only when the next line is not: a client that sends many commands at once then
// gets its answers in a few writes, and one that waits for each answer gets it at once.
class LineSource {
public:
    explicit LineSource(std::istream& in) : in_(in), buf_(*in.rdbuf()) {}

    // Whether the next line, or the end of the input, can be read without waiting.
    bool lineAtHand()
    {
        for (;;) {
            if (ended_ || nextLineEnd() != std::string::npos) {
                return true;
            }
            if (!takeReady()) {
                return false;
            }
        }
    }

    // Reads one line, keeping at most kMaxDriveLineBytes of it: a longer one is read to
    // its end and dropped, so that one huge line costs no memory.
    LineRead next(std::string& line)
    {
        line.clear();
        bool tooLong = false;
        for (;;) {
            const std::size_t end = nextLineEnd();
            if (end != std::string::npos) {
                tooLong = tooLong || end - at_ > kMaxDriveLineBytes;
                if (!tooLong) {
                    line.assign(held_, at_, end - at_);
                }
                at_ = end + 1;
                scanned_ = at_;
                return tooLong ? LineRead::tooLong : LineRead::line;
            }
            if (held_.size() - at_ > kMaxDriveLineBytes) {
                // Only whether the line ends matters now.
                tooLong = true;
                held_.clear();
                at_ = 0;
                scanned_ = 0;
            }
            if (ended_) {
                // A last line without its line end may have been cut off by whatever wrote
                // it: it is answered as such, never run.
                const bool any = tooLong || at_ < held_.size();
                held_.clear();
                at_ = 0;
                scanned_ = 0;
                if (!any) {
                    return LineRead::end;
                }
                return tooLong ? LineRead::tooLong : LineRead::cutOff;
            }
            if (!takeReady()) {
                takeWaiting();
            }
        }
    }

private:
    // Where the line that begins at at_ ends, or npos when its end is not read in yet.
    std::size_t nextLineEnd()
    {
        const std::size_t end = held_.find('\n', scanned_);
        scanned_ = end == std::string::npos ? held_.size() : end;
        return end;
    }

    void compact()
    {
        if (at_ > 0) {
            held_.erase(0, at_);
            scanned_ -= at_;
            at_ = 0;
        }
    }

    // Takes in what the input has ready without waiting for the client; false when it
    // has nothing ready.
    bool takeReady()
    {
        const std::streamsize ready = buf_.in_avail();
        if (ready <= 0) {
            return false;
        }
        compact();
        const std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(ready), kPiece);
        const std::size_t old = held_.size();
        held_.resize(old + want);
        const auto got = buf_.sgetn(held_.data() + old, static_cast<std::streamsize>(want));
        held_.resize(old + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
        if (got <= 0) {
            ended_ = true;
            in_.setstate(std::ios::eofbit);
        }
        return true;
    }

    // Waits for the client to send at least one more byte, or to end the input.
    void takeWaiting()
    {
        const int c = buf_.sbumpc();
        if (c == std::char_traits<char>::eof()) {
            ended_ = true;
            in_.setstate(std::ios::eofbit);
            return;
        }
        compact();
        held_.push_back(static_cast<char>(c));
    }

    static constexpr std::size_t kPiece = 64 * 1024;
    std::istream& in_;
    std::streambuf& buf_;
    std::string held_;        // read in, from at_ on not yet taken as lines
    std::size_t at_ = 0;      // where the next line begins
    std::size_t scanned_ = 0; // held_ from at_ to here holds no line end
    bool ended_ = false;
};

// Answers kept back while further commands are at hand go out once they reach this size,
// so that a long stream of large answers does not pile up in memory.
constexpr std::size_t kHeldAnswerBytes = 8 * 1024;

} // namespace

int runDrive(HeadlessSession& session, std::istream& in, std::ostream& out)
{
    DriveSession drive(session);
    LineSource lines(in);
    std::string line;
    std::string held; // answers not yet written, each with its line end
    auto send = [&out, &held] {
        errno = 0;
        out.write(held.data(), static_cast<std::streamsize>(held.size()));
        out.flush();
        held.clear();
        if (!out) {
            const int why = errno;
            errorLog(std::string("--drive: cannot write the answers") +
                     (why != 0 ? std::string(": ") + std::strerror(why) : std::string()) +
                     "; the run ends here");
            return false;
        }
        return true;
    };
    while (!drive.quitRequested()) {
        if (!held.empty() && (held.size() >= kHeldAnswerBytes || !lines.lineAtHand())) {
            if (!send()) {
                return kAnswersLostExitCode;
            }
        }
        const LineRead read = lines.next(line);
        if (read == LineRead::end) {
            break;
        }
        if (read == LineRead::cutOff) {
            held += driveFailure("the last line ends without a line end, as if cut off; not run")
                        .dump();
            held += '\n';
            continue;
        }
        if (read == LineRead::tooLong) {
            held += driveFailure("the line is longer than " + std::to_string(kMaxDriveLineBytes) +
                                 " bytes")
                        .dump();
            held += '\n';
            continue;
        }
        drive.handle(line, held);
        held += '\n';
    }
    if (!held.empty() && !send()) {
        return kAnswersLostExitCode;
    }
    return 0;
}

} // namespace su
