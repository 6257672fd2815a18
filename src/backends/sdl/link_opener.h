#pragma once

// Web and store addresses handed to the desktop's opener, xdg-open. Only http, https and
// market addresses leave the app; anything else is refused and noted on standard error.

#include <functional>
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

    // Whether an address may leave the app: http://, https:// or market://, and nothing
    // that could be read as more than one address.
    static bool allowed(const std::string& url);

private:
    bool spawn(const std::vector<std::string>& argv);

    std::string program_;
    Rewrite rewrite_;
    int started_ = 0;
};

} // namespace su
