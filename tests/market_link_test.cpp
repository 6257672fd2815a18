#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "market_link.h"
#include "test_files.h"

namespace su {
namespace {

TEST(MarketLink, GoesToTheStoresWebSearchWhenTheDesktopHasNoMarketHandler)
{
    EXPECT_EQ(desktopStoreAddress("market://search?q=pub:KorvelApps", [] { return false; }),
              "https://play.google.com/store/search?c=apps&q=pub%3AKorvelApps");
}

TEST(MarketLink, StaysAMarketAddressWhereTheDesktopCanOpenIt)
{
    EXPECT_EQ(desktopStoreAddress("market://search?q=pub:KorvelApps", [] { return true; }),
              "market://search?q=pub:KorvelApps");
}

TEST(MarketLink, LeavesWebAddressesAlone)
{
    // Records whether the callback ran: an https address must come back unchanged without the
    // desktop being queried at all.
    bool asked = false;
    EXPECT_EQ(desktopStoreAddress("https://example.org/x",
                                  [&asked] {
                                      asked = true;
                                      return false;
                                  }),
              "https://example.org/x");
    EXPECT_FALSE(asked);
}

TEST(MarketLink, KeepsAPublisherWithOddCharactersInsideTheQuery)
{
    // Left raw, & would start a new parameter and # would end the query, so they become %26 and
    // %23.
    EXPECT_EQ(desktopStoreAddress("market://search?q=pub:A&B #1?", [] { return false; }),
              "https://play.google.com/store/search?c=apps&q=pub%3AA%26B%20%231%3F");
}

} // namespace
} // namespace su

namespace su {
namespace {

TEST(MarketLink, ASlowDesktopLookupDoesNotHoldUpATap)
{
    su::test::TempDir tools;
    const auto slow = tools.path() / "xdg-mime";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it can be run.
    std::ofstream(slow) << "#!/bin/sh\nsleep 20\necho market.desktop\n";
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    // Putting the folder first makes this script shadow an installed xdg-mime; the old entries
    // stay so that sleep is still found.
    const std::string path = tools.path().string() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(desktopHasMarketHandler()) << "no answer yet: the web search it is";
    // Waiting for the script to finish would take 20 seconds, far over this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
} // namespace su
