// The watcher's lock settings as read from Pivora.INI or given for a run:
// LockOnSleep follows LockAfterMinutes unless the user set it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "session/watch_main.h"
#include "session/watcher.h"
#include "support/temp_home.h"

namespace {

// Writes a small Pivora.INI into a temporary home, calls LockPolicyOf and compares the lock time
// and the sleep switch it yields. A row holds the INI lines, an optional time for the run and the
// outcome expected. The fixture makes the home before a case and removes it afterwards.
struct PolicyCase {
  const char* name;
  const char* ini;           // lines of [Pivora]
  const char* lockSeconds;   // --lock-seconds, or null
  bool ok;
  uint32_t afterSeconds;
  bool onSleep;
};

class LockPolicyOfTest : public ::testing::TestWithParam<PolicyCase> {
 protected:
  void SetUp() override { home_ = MakeTempHome("lock-policy"); }
  void TearDown() override { std::filesystem::remove_all(home_); }
  std::string home_;
};

TEST_P(LockPolicyOfTest, ReadsTheLockTimeAndSleep) {
  const PolicyCase& c = GetParam();
  // With an empty path the INI file would land in the root folder, so stop before writing it.
  ASSERT_FALSE(home_.empty());
  std::ofstream(home_ + "/Pivora.INI") << "[Pivora]\r\n" << c.ini;
  WatchOptions options;
  options.lockSecondsGiven = c.lockSeconds != nullptr;
  if (c.lockSeconds) options.lockSeconds = c.lockSeconds;
  LockPolicy policy;
  std::string error;
  ASSERT_EQ(LockPolicyOf(options, &policy, &error), c.ok) << error;
  // The policy is not compared after a refusal, so the last two fields of such a row count for
  // nothing.
  if (!c.ok) {
    EXPECT_NE(error.find("LockAfterMinutes"), std::string::npos) << error;
    return;
  }
  EXPECT_EQ(policy.afterSeconds, c.afterSeconds);
  EXPECT_EQ(policy.onSleep, c.onSleep);
}

// Ten minutes give 600 seconds and turn locking on sleep on, unless LockOnSleep=0 says otherwise.
// In the last row the run's 3 seconds win over the file's 600, and sleep still locks.
INSTANTIATE_TEST_SUITE_P(
    Settings, LockPolicyOfTest,
    ::testing::Values(PolicyCase{"nothing_set", "", nullptr, true, 0, false},
                      PolicyCase{"lock_after", "LockAfterMinutes=10\r\n", nullptr, true, 600, true},
                      PolicyCase{"lock_after_not_on_sleep", "LockAfterMinutes=10\r\nLockOnSleep=0\r\n", nullptr, true,
                                 600, false},
                      PolicyCase{"on_sleep_alone", "LockOnSleep=1\r\n", nullptr, true, 0, true},
                      PolicyCase{"on_sleep_unknown", "LockOnSleep=7\r\n", nullptr, true, 0, false},
                      PolicyCase{"a_day", "LockAfterMinutes=1440\r\n", nullptr, true, 86400, true},
                      PolicyCase{"more_than_a_day", "LockAfterMinutes=1441\r\n", nullptr, false, 0, false},
                      PolicyCase{"not_a_number", "LockAfterMinutes=soon\r\n", nullptr, false, 0, false},
                      PolicyCase{"seconds_for_a_run", "LockAfterMinutes=10\r\n", "3", true, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
