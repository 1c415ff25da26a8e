// The random generator, the clock override and the free-memory figure.
#include "platform/system.h"
#include "platform/windows.h"

#include <gtest/gtest.h>

namespace {

TEST(System, RandomFollowsTheClassicGenerator) {
  SeedRandom(1);
  // state' = state * 1103515245 + 12345, answer bits 16..30.
  EXPECT_EQ(NextRandom(), 16838);
  EXPECT_EQ(NextRandom(), 5758);
  EXPECT_EQ(NextRandom(), 10113);
  SeedRandom(1);
  EXPECT_EQ(ScaledRandom(10), 5);        // 16838 * 10 / 32768
  EXPECT_EQ(ScaledRandom(1000000), 44648);  // 5758 * 1000000 wraps at 2^32, then / 32768
}

int32_t FixedClock() { return 1234; }

TEST(System, ClockAndFreeSpaceOverrides) {
  SetClockSource(FixedClock);
  EXPECT_EQ(CurrentTimeSeconds(), 1234);
  SetClockSource(nullptr);
  EXPECT_GT(CurrentTimeSeconds(), 1600000000);
  SetFreeSpaceOverride(4000000);
  EXPECT_EQ(GetFreeSpace(0), 4000000u);
  SetFreeSpaceOverride(0);
  EXPECT_GT(GetFreeSpace(0), 0u);
}

}  // namespace
