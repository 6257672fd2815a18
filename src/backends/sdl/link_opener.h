#pragma once

// Web and store addresses handed to the desktop's opener, xdg-open, or on a phone to
// SDL's. Only http, https and market addresses leave the app; anything else is refused
// and noted on standard error.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace su {

// The argument vector posix_spawn takes, pointing into `argv` (which must outlive it),
// ended by a null pointer.
std::vector<char*> spawnArguments(const std::vector<std::string>& argv);

class XdgLinkOpener : public LinkOpener {
public:
    using Rewrite = std::function<std::string(const std::string&)>;

    explicit XdgLinkOpener(std::string program = "xdg-open");

    // How a market:// address becomes one the desktop can open (by default unchanged).
    void setMarketRewrite(Rewrite rewrite) { rewrite_ = std::move(rewrite); }

    void open(const std::string& url) override;

    // The command that opens `url`, or nothing when the address is refused.
    [[nodiscard]] std::optional<std::vector<std::string>> commandFor(const std::string& url) const;
    // How many openers were started.
    [[nodiscard]] int started() const { return started_; }
    // How many addresses could not be opened: the opener would not start or ended with
    // a failure. Openers end on threads of their own, so this may grow at any time.
    [[nodiscard]] int failures() const { return failures_->load(); }

    // Whether an address may leave the app: http://, https:// or market://, and nothing
    // that could be read as more than one address.
    static bool allowed(const std::string& url);

    // After an opener ends, this long passes before another may start.
    static constexpr int kQuietMs = 2000;
    // Whether an opener is running, or ended less than kQuietMs ago: an impatient
    // learner's further taps then start nothing, rather than a browser tab each.
    [[nodiscard]] bool busy() const;

private:
    bool spawn(const std::vector<std::string>& argv);

    // Shared with the thread that waits for the opener, which may outlive this object.
    struct Busy {
        std::atomic<bool> running{false};
        std::atomic<std::int64_t> quietUntilMs{0}; // on the steady clock
    };
    std::shared_ptr<Busy> busy_ = std::make_shared<Busy>();

    std::string program_;
    Rewrite rewrite_;
    int started_ = 0;
    // Shared with the threads that wait for the openers, which may outlive this object.
    std::shared_ptr<std::atomic<int>> failures_ = std::make_shared<std::atomic<int>>(0);
};

// The phone's opener: SDL hands every allowed address, market:// ones unchanged, to the
// system, which opens the store app or the browser.
class SdlUrlOpener : public LinkOpener {
public:
    void open(const std::string& url) override;
    // How many allowed addresses the system could not open.
    [[nodiscard]] int failures() const { return failures_; }

private:
    int failures_ = 0;
    std::int64_t quietUntilMs_ = 0; // no further address goes to the system until then
};

} // namespace su
