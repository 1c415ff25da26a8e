// The random generator, the clock override, the free-memory figure and the
// processors the process may use.
#include "platform/system.h"
#include "platform/windows.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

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

// The count follows the affinity mask, not the machine: a thread held to
// one or two processors counts one or two.
TEST(System, UsableProcessorsFollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableProcessors(), CPU_COUNT(&all));
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) allowed.push_back(cpu);
  for (size_t keep = 1; keep <= std::min<size_t>(2, allowed.size()); ++keep) {
    SCOPED_TRACE(keep);
    int seen = 0;
    std::thread([&] {
      cpu_set_t few;
      CPU_ZERO(&few);
      for (size_t i = 0; i < keep; ++i) CPU_SET(allowed[i], &few);
      if (sched_setaffinity(0, sizeof few, &few) == 0) seen = UsableProcessors();
    }).join();
    EXPECT_EQ(seen, static_cast<int>(keep));
  }
}

}  // namespace
