#pragma once

// The app's scripted mode: one command a line in, one line of JSON out.

#include <iosfwd>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "drive_executor.h"
#include "headless_session.h"

namespace su {

class SdlText;

class DriveSession : private DriveTarget {
public:
    explicit DriveSession(HeadlessSession& session);
    ~DriveSession() override;

    // Carries out one command line and gives its answer, one line of JSON. A line that
    // cannot be carried out answers ok:false and changes nothing.
    std::string handle(const std::string& line);
    // The same, adding the answer (without a line end) to the end of `out`.
    void handle(const std::string& line, std::string& out);
    [[nodiscard]] bool quitRequested() const { return quit_; }

private:
    // What the commands act on: the headless session.
    DisplayObject& root() override { return session_.root(); }
    KeyEvents& keys() override { return session_.keys; }
    Gestures& gestures() override { return session_.gestures; }
    [[nodiscard]] bool exited() const override { return session_.exited(); }
    [[nodiscard]] std::int64_t clockMs() const override;
    std::int64_t wait(std::int64_t ms) override;
    void quit() override { quit_ = true; }
    void restart() override { session_.restart(); }
    nlohmann::ordered_json state() override;
    nlohmann::ordered_json screenshot(const std::string& file) override;

    HeadlessSession& session_;
    std::unique_ptr<SdlText> fonts_;
    bool quit_ = false;
};

// The exit status of a drive run whose answers could not be written (a full device, a
// reader that went away): the commands after the failure are not run.
inline constexpr int kAnswersLostExitCode = 6;

// Reads commands until end of input or quit. Returns the exit status: 0, or
// kAnswersLostExitCode, said on standard error, when an answer could not be written.
int runDrive(HeadlessSession& session, std::istream& in, std::ostream& out);

} // namespace su
