// The inhibitor registry: cookies unique and never 0, only the holder gives
// one back, limits per caller and in all, long texts cut.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "session/inhibitors.h"

// Exercises InhibitorRegistry with made-up bus names as callers. Add answers with a nonzero cookie
// or with 0 for a refusal, Remove wants the cookie together with the caller that got it, and
// RemoveSender drops what one caller holds and tells how many that was.
TEST(InhibitorRegistry, CookiesAreUniqueAndOwned) {
  InhibitorRegistry registry;
  std::set<uint32_t> cookies;
  for (int i = 0; i < 10; ++i) cookies.insert(registry.Add(":1." + std::to_string(i), "app", "why"));
  EXPECT_EQ(cookies.size(), 10u);
  EXPECT_EQ(cookies.count(0), 0u);
  // The set is sorted, so this is the smallest cookie; the checks below need it to be the one :1.0
  // got first.
  const uint32_t first = *cookies.begin();
  EXPECT_FALSE(registry.Remove(":1.9", first));
  EXPECT_FALSE(registry.Remove(":1.0", 4242));
  EXPECT_EQ(registry.Size(), 10u);
  EXPECT_TRUE(registry.Remove(":1.0", first));
  EXPECT_FALSE(registry.Remove(":1.0", first)) << "given back once";
  EXPECT_FALSE(registry.HeldBy(":1.0"));
  EXPECT_EQ(registry.RemoveSender(":1.3"), 1u);
  EXPECT_EQ(registry.Size(), 8u);
}

TEST(InhibitorRegistry, LimitsRefuseWithZero) {
  InhibitorRegistry registry;
  for (size_t i = 0; i < InhibitorRegistry::kMaxPerSender; ++i) EXPECT_NE(registry.Add(":1.1", "a", "b"), 0u);
  EXPECT_EQ(registry.Add(":1.1", "a", "b"), 0u) << "one caller cannot fill the registry";
  EXPECT_EQ(registry.Add("", "a", "b"), 0u) << "no caller, no inhibit";
  // A new caller each time, so the limit per caller cannot be what refuses.
  for (size_t i = 0; registry.Size() < InhibitorRegistry::kMaxInhibitors; ++i)
    ASSERT_NE(registry.Add(":2." + std::to_string(i), "a", "b"), 0u);
  EXPECT_EQ(registry.Add(":3.1", "a", "b"), 0u);
  EXPECT_EQ(registry.RemoveSender(":1.1"), InhibitorRegistry::kMaxPerSender);
  EXPECT_NE(registry.Add(":3.1", std::string(100000, 'x'), std::string(100000, 'y')), 0u);
}
