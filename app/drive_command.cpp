#include "drive_command.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "platform/platform.h"

namespace su {

namespace {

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

} // namespace

bool driveWordActsOnApp(const std::string& word)
{
    return word == "tap" || word == "tapat" || word == "key" || word == "keydown" ||
           word == "keyup" || word == "swipe" || word == "wait";
}

bool DriveCommand::actsOnApp() const
{
    return driveWordActsOnApp(word);
}

std::optional<DriveCommand> parseDriveCommand(const std::string& line, std::string& error,
                                              std::string& word)
{
    const auto w = words(line);
    word.clear();
    if (w.empty()) {
        error = "empty command";
        return std::nullopt;
    }
    DriveCommand c;
    c.word = word = w[0];
    const std::string& cmd = w[0];
    auto args = [&w](std::size_t n) { return w.size() == n + 1; };
    auto fail = [&error](std::string what) -> std::optional<DriveCommand> {
        error = std::move(what);
        return std::nullopt;
    };

    using Verb = DriveCommand::Verb;
    if (cmd == "state" || cmd == "quit" || cmd == "restart") {
        if (!args(0)) {
            return fail(cmd + " takes no arguments");
        }
        c.verb = cmd == "state" ? Verb::State : cmd == "quit" ? Verb::Quit : Verb::Restart;
        return c;
    }
    if (cmd == "screenshot") {
        // The file name is the rest of the line, spaces and all.
        const auto at = line.find("screenshot");
        std::string file = line.substr(at + 10);
        const auto first = file.find_first_not_of(" \t");
        file = first == std::string::npos ? "" : file.substr(first);
        if (file.empty()) {
            return fail("screenshot needs a file name");
        }
        c.verb = Verb::Screenshot;
        c.path = file;
        return c;
    }
    if (cmd == "tap") {
        if (!args(1)) {
            return fail("tap needs one PATH");
        }
        c.verb = Verb::Tap;
        c.path = w[1];
        return c;
    }
    if (cmd == "tapat") {
        if (!args(2)) {
            return fail("tapat needs X and Y");
        }
        const auto x = parseCoordinate(w[1]);
        const auto y = parseCoordinate(w[2]);
        if (!x || !y) {
            return fail("tapat: X and Y must be numbers");
        }
        c.verb = Verb::TapAt;
        c.x = *x;
        c.y = *y;
        return c;
    }
    if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
        if (!args(1)) {
            return fail(cmd + " needs a key: back, menu or a key code");
        }
        const auto code = parseKey(w[1]);
        if (!code) {
            return fail(cmd + ": unknown key \"" + w[1] + "\"");
        }
        c.verb = cmd == "key" ? Verb::Key : cmd == "keydown" ? Verb::KeyDown : Verb::KeyUp;
        c.keyCode = *code;
        return c;
    }
    if (cmd == "swipe") {
        if (!args(1)) {
            return fail("swipe needs a direction: left, right, up or down");
        }
        const std::string& d = w[1];
        if (d == "left") {
            c.swipeX = -1;
        } else if (d == "right") {
            c.swipeX = 1;
        } else if (d == "up") {
            c.swipeY = -1;
        } else if (d == "down") {
            c.swipeY = 1;
        } else {
            return fail("swipe: unknown direction \"" + d + "\"");
        }
        c.verb = Verb::Swipe;
        return c;
    }
    if (cmd == "wait") {
        if (!args(1)) {
            return fail("wait needs a number of milliseconds");
        }
        const auto ms = parseWhole<std::int64_t>(w[1]);
        if (!ms || *ms < 0 || *ms > kMaxWaitMs) {
            return fail("wait: MS must be a whole number from 0 to " + std::to_string(kMaxWaitMs));
        }
        c.verb = Verb::Wait;
        c.ms = *ms;
        return c;
    }
    return fail("unknown command \"" + cmd + "\"");
}

} // namespace su
