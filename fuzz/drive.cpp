// The drive protocol's command parser on any input, one command a line, against the whole
// app: every line gets exactly one line of JSON back, an object with "ok", and a refusal
// says why. Screenshots are left out, since they write wherever they are told, and waits
// are kept to five seconds of the app's clock, since a longer one only makes the clock run.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "drive.h"
#include "headless_session.h"

namespace {

constexpr std::size_t kMostLines = 256;
constexpr long long kLongestWaitMs = 5000;

const su::CourseContent& content()
{
    static const su::CourseContent loaded = [] {
        std::string error;
        auto c = su::loadCourseContent(SU_SOURCE_CONTENT_DIR, error);
        if (!c) {
            std::fprintf(stderr, "the course content does not load: %s\n", error.c_str());
            std::abort();
        }
        return std::move(*c);
    }();
    return loaded;
}

// One data directory for the whole run, emptied before each input and removed at exit.
class DataDir {
public:
    DataDir()
    {
        const std::filesystem::path shm = "/dev/shm";
        const auto root =
            ::access(shm.c_str(), W_OK) == 0 ? shm : std::filesystem::temp_directory_path();
        std::string pattern = (root / "su-fuzz-drive-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
    }
    ~DataDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    std::filesystem::path path;
};

const std::filesystem::path& dataDir()
{
    static const DataDir dir;
    return dir.path;
}

void mustHold(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// The line as it goes to the app, or nothing for a line left out.
std::optional<std::string> admitted(const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    std::string argument;
    words >> command >> argument;
    if (command == "screenshot") {
        return std::nullopt;
    }
    if (command == "wait") {
        char* end = nullptr;
        const long long ms = std::strtoll(argument.c_str(), &end, 10);
        if (!argument.empty() && *end == '\0' && ms > kLongestWaitMs) {
            return "wait " + std::to_string(kLongestWaitMs);
        }
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
    su::HeadlessSession session(content(), dataDir(), 1);
    session.launch();
    su::DriveSession drive(session);

    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t from = 0;
    for (std::size_t n = 0; n < kMostLines && from <= input.size(); ++n) {
        auto nl = input.find('\n', from);
        if (nl == std::string::npos) {
            nl = input.size();
        }
        const auto line = admitted(input.substr(from, nl - from));
        from = nl + 1;
        if (!line) {
            continue;
        }
        const std::string answer = drive.handle(*line);
        mustHold(answer.find('\n') == std::string::npos);
        const auto parsed = nlohmann::json::parse(answer, nullptr, false);
        mustHold(parsed.is_object() && parsed.contains("ok") && parsed["ok"].is_boolean());
        mustHold(parsed["ok"] == true || (parsed.contains("error") && parsed["error"].is_string()));
    }
    return 0;
}
