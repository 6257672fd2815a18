#include <gtest/gtest.h>

#include "market_link.h"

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
    EXPECT_EQ(desktopStoreAddress("market://search?q=pub:A&B #1?", [] { return false; }),
              "https://play.google.com/store/search?c=apps&q=pub%3AA%26B%20%231%3F");
}

} // namespace
} // namespace su
