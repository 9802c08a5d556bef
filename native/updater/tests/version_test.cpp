/*
 * Fixes the order of versions and the strings refused as versions, each with a table. Every pair
 * is compared both ways round, so an order that holds in one direction only fails as well.
 */
#include "updater/version.h"

#include <gtest/gtest.h>

namespace mirelo::updater {
namespace {

TEST(Version, OrdersAsSemanticVersions) {
  struct Case {
    const char *a, *b;
    int want;
  };
  // 0.10.0 against 0.9.9 and beta.2 against beta.10 would come out reversed if numbers were
  // compared as text.
  for (const auto& c : std::vector<Case>{{"0.2.1", "0.2.0", 1},
                                         {"0.2.0", "0.2.0", 0},
                                         {"0.10.0", "0.9.9", 1},
                                         {"1.0.0", "0.99.99", 1},
                                         {"0.3.0-beta.1", "0.3.0", -1},
                                         {"0.3.0-beta.2", "0.3.0-beta.10", -1},
                                         {"0.3.0-alpha", "0.3.0-alpha.1", -1},
                                         {"0.3.0-1", "0.3.0-alpha", -1},
                                         {"0.2.0+build.7", "0.2.0", 0}}) {
    auto a = parse_version(c.a), b = parse_version(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(compare_versions(*a, *b), c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_versions(*b, *a), -c.want) << c.b << " vs " << c.a;
  }
}

TEST(Version, RefusesWhatIsNotAVersion) {
  // "-1.2.3" fails because everything after the first dash counts as pre-release, leaving no core
  // numbers.
  for (const char* bad : {"", "0.2", "0.2.0.1", "a.b.c", "01.2.3", "0.2.0-", "0.2.0-be ta", "-1.2.3", "0.2.x"})
    EXPECT_FALSE(parse_version(bad)) << bad;
}

}  // namespace
}  // namespace mirelo::updater
