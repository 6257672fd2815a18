#include "drive_command.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace su {

namespace {

using Verb = DriveCommand::Verb;

// A command line split into its words, with the line itself for the one command whose
// argument may hold spaces.
struct CommandLine {
    const std::string& line;
    std::vector<std::string> words;

    // Whether the command has exactly n arguments.
    [[nodiscard]] bool takes(std::size_t n) const { return words.size() == n + 1; }
    [[nodiscard]] const std::string& word() const { return words[0]; }
};

// The words of a line, split where a stream's `>>` splits them in the classic locale; a
// string stream made for every line cost more than the rest of a small command.
std::vector<std::string> words(const std::string& line)
{
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    std::vector<std::string> out;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && space(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < n && !space(line[i])) {
            ++i;
        }
        if (i > start) {
            out.emplace_back(line, start, i - start);
        }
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
#if defined(__cpp_lib_to_chars)
    const auto* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
#else
    // A C++ library without from_chars for reals (the browser build's): strtod in the "C"
    // locale, refusing what from_chars refuses and strtod takes (a sign "+", leading
    // space, hexadecimal).
    if (s.empty() || s[0] == '+' || std::isspace(static_cast<unsigned char>(s[0])) != 0 ||
        s.find_first_of("xX") != std::string::npos) {
        return std::nullopt;
    }
    errno = 0;
    char* stop = nullptr;
    value = std::strtod(s.c_str(), &stop);
    if (stop != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(value)) {
        return std::nullopt;
    }
#endif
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
    const auto code = parseWhole<int>(k);
    if (code && *code < 0) {
        return std::nullopt; // no key has a negative code
    }
    return code;
}

// Each reader fills in the arguments of its command and gives the protocol's error when
// they do not read, or an empty text when they do.

std::string readNoArguments(const CommandLine& in, DriveCommand&)
{
    return in.takes(0) ? "" : in.word() + " takes no arguments";
}

std::string readScreenshot(const CommandLine& in, DriveCommand& c)
{
    // The file name is the rest of the line, spaces and all.
    const auto at = in.line.find("screenshot");
    std::string file = in.line.substr(at + 10);
    const auto first = file.find_first_not_of(" \t");
    c.path = first == std::string::npos ? "" : file.substr(first);
    return c.path.empty() ? "screenshot needs a file name" : "";
}

std::string readTap(const CommandLine& in, DriveCommand& c)
{
    if (!in.takes(1)) {
        return "tap needs one PATH";
    }
    c.path = in.words[1];
    // Every part of a path names an object: "a.", ".a" and "a..b" have an empty part.
    if (c.path.front() == '.' || c.path.back() == '.' || c.path.find("..") != std::string::npos) {
        return "tap: \"" + c.path + "\" has an empty part between its dots";
    }
    return "";
}

std::string readTapAt(const CommandLine& in, DriveCommand& c)
{
    if (!in.takes(2)) {
        return "tapat needs X and Y";
    }
    const auto x = parseCoordinate(in.words[1]);
    const auto y = parseCoordinate(in.words[2]);
    if (!x || !y) {
        return "tapat: X and Y must be numbers";
    }
    c.x = *x;
    c.y = *y;
    return "";
}

std::string readKey(const CommandLine& in, DriveCommand& c)
{
    if (!in.takes(1)) {
        return in.word() + " needs a key: back, menu or a key code";
    }
    const auto code = parseKey(in.words[1]);
    if (!code) {
        return in.word() + ": unknown key \"" + in.words[1] + "\"";
    }
    c.keyCode = *code;
    return "";
}

std::string readSwipe(const CommandLine& in, DriveCommand& c)
{
    if (!in.takes(1)) {
        return "swipe needs a direction: left, right, up or down";
    }
    const std::string& d = in.words[1];
    if (d == "left") {
        c.swipeX = -1;
    } else if (d == "right") {
        c.swipeX = 1;
    } else if (d == "up") {
        c.swipeY = -1;
    } else if (d == "down") {
        c.swipeY = 1;
    } else {
        return "swipe: unknown direction \"" + d + "\"";
    }
    return "";
}

std::string readWait(const CommandLine& in, DriveCommand& c)
{
    if (!in.takes(1)) {
        return "wait needs a number of milliseconds";
    }
    const auto ms = parseWhole<std::int64_t>(in.words[1]);
    if (!ms || *ms < 0 || *ms > kMaxWaitMs) {
        return "wait: MS must be a whole number from 0 to " + std::to_string(kMaxWaitMs);
    }
    c.ms = *ms;
    return "";
}

struct CommandForm {
    const char* word;
    Verb verb;
    std::string (*read)(const CommandLine&, DriveCommand&);
};

constexpr std::array kCommandForms = {
    CommandForm{"state", Verb::State, readNoArguments},
    CommandForm{"quit", Verb::Quit, readNoArguments},
    CommandForm{"restart", Verb::Restart, readNoArguments},
    CommandForm{"screenshot", Verb::Screenshot, readScreenshot},
    CommandForm{"tap", Verb::Tap, readTap},
    CommandForm{"tapat", Verb::TapAt, readTapAt},
    CommandForm{"key", Verb::Key, readKey},
    CommandForm{"keydown", Verb::KeyDown, readKey},
    CommandForm{"keyup", Verb::KeyUp, readKey},
    CommandForm{"swipe", Verb::Swipe, readSwipe},
    CommandForm{"wait", Verb::Wait, readWait},
};

} // namespace

bool driveWordActsOnApp(const std::string& word)
{
    return word == "tap" || word == "tapat" || word == "key" || word == "keydown" ||
           word == "keyup" || word == "swipe" || word == "wait";
}

std::optional<DriveCommand> parseDriveCommand(const std::string& line, std::string& error,
                                              std::string& word)
{
    const CommandLine in{line, words(line)};
    word.clear();
    if (in.words.empty()) {
        error = "empty command";
        return std::nullopt;
    }
    word = in.word();
    for (const auto& form : kCommandForms) {
        if (word != form.word) {
            continue;
        }
        DriveCommand c;
        c.verb = form.verb;
        c.word = word;
        error = form.read(in, c);
        if (!error.empty()) {
            return std::nullopt;
        }
        return c;
    }
    error = "unknown command \"" + word + "\"";
    return std::nullopt;
}

} // namespace su
