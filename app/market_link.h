#pragma once

#include <functional>
#include <string>

namespace su {

// A market:// address as the desktop can open it: unchanged where the desktop has a
// handler for market addresses, otherwise the store's web search for the same query,
// which is what a learner on a computer expects to see.
std::string desktopStoreAddress(const std::string& marketUrl,
                                const std::function<bool()>& hasMarketHandler);

// Whether the desktop names a handler for market:// addresses (xdg-mime, run once).
bool desktopHasMarketHandler();

} // namespace su
