#pragma once

#include <functional>
#include <string>

namespace su {

// A market:// address as the desktop can open it: unchanged where the desktop has a
// handler for market addresses, otherwise the store's web search for the same query,
// which is what a learner on a computer expects to see.
std::string desktopStoreAddress(const std::string& marketUrl,
                                const std::function<bool()>& hasMarketHandler);

// Asks the desktop, once and in the background, whether it names a handler for market://
// addresses (xdg-mime can be slow; the event thread must not wait for it).
void startMarketHandlerLookup();

// The answer of that look-up, started here if it was not yet; waits a fifth of a second
// at most, and says no while the look-up has not answered.
bool desktopHasMarketHandler();

} // namespace su
