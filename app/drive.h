#pragma once

// The app's scripted mode: one command a line in, one line of JSON out.

#include <iosfwd>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "headless_session.h"

namespace su {

class SdlText;

class DriveSession {
public:
    explicit DriveSession(HeadlessSession& session);
    ~DriveSession();

    // Carries out one command line and gives its answer, one line of JSON. A line that
    // cannot be carried out answers ok:false and changes nothing.
    std::string handle(const std::string& line);
    [[nodiscard]] bool quitRequested() const { return quit_; }

private:
    nlohmann::ordered_json run(const std::string& line);
    nlohmann::ordered_json state();
    nlohmann::ordered_json screenshot(const std::string& file);

    HeadlessSession& session_;
    std::unique_ptr<SdlText> fonts_;
    bool quit_ = false;
};

// Reads commands until end of input or quit.
int runDrive(HeadlessSession& session, std::istream& in, std::ostream& out);

} // namespace su
