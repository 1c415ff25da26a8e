// The watcher's rules against a host that records what it is asked: when a
// show starts, what holds it off, and that a show ending without input
// never starts the next one by itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/watcher.h"

namespace {

class FakeHost : public WatchHost {
 public:
  void ArmIdle(uint32_t seconds) override { arms.push_back(seconds); }
  void HoldOff(uint32_t seconds) override { holdOffs.push_back(seconds); }
  bool StartShow() override {
    ++starts;
    return startWorks;
  }
  void StopShow() override { ++stops; }
  void SetIdleHint(bool idle) override { idleHints.push_back(idle); }
  void ActiveChanged(bool active) override { activeSignals.push_back(active); }
  bool SessionLocked() override { return locked; }
  bool IdleBlocked() override { return blocked; }
  uint64_t NowSeconds() override { return now; }
  void Log(const std::string& line) override { logs.push_back(line); }
  void Quit(int status) override { quit = status; }

  std::vector<uint32_t> arms, holdOffs;
  int starts = 0, stops = 0, quit = -1;
  bool startWorks = true, locked = false, blocked = false;
  uint64_t now = 1000;
  std::vector<bool> idleHints, activeSignals;
  std::vector<std::string> logs;
};

class WatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { watcher.Start(); }
  // The show ends as input ends it: the compositor says so too.
  void InputEndsShow() {
    watcher.OnResumed();
    watcher.OnShowEnded(ShowExit{0, 0});
  }
  FakeHost host;
  Watcher watcher{&host, 300};
};

TEST_F(WatcherTest, ArmsOnceAndStartsOnIdle) {
  EXPECT_EQ(host.arms, std::vector<uint32_t>{300});
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 1);
  EXPECT_TRUE(watcher.Active());
  EXPECT_EQ(host.idleHints, std::vector<bool>{true});
  EXPECT_EQ(host.activeSignals, std::vector<bool>{true});
  host.now += 7;
  EXPECT_EQ(watcher.ActiveSeconds(), 7u);
  EXPECT_EQ(watcher.SessionIdleSeconds(), 307u);
}

TEST_F(WatcherTest, InputEndsTheShowAndTheNextIdleStartsItAgain) {
  watcher.OnIdle();
  InputEndsShow();
  EXPECT_FALSE(watcher.Active());
  EXPECT_EQ(host.idleHints, (std::vector<bool>{true, false}));
  EXPECT_EQ(host.activeSignals, (std::vector<bool>{true, false}));
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 2);
  EXPECT_EQ(host.arms.size(), 1u) << "the idle source re-arms itself";
}

// The process may end before the compositor reports the input.
TEST_F(WatcherTest, ShowEndingBeforeTheInputIsReportedStillStartsAgain) {
  watcher.OnIdle();
  watcher.OnShowEnded(ShowExit{0, 0});
  watcher.OnResumed();
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 2);
}

struct CrashCase {
  const char* name;
  ShowExit exit;
  const char* logged;
};
class WatcherCrashTest : public WatcherTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(WatcherCrashTest, ShowEndingWithoutInputWaitsForTheUserToComeAndGo) {
  watcher.OnIdle();
  watcher.OnShowEnded(GetParam().exit);
  EXPECT_EQ(host.quit, -1) << "the watcher lives on";
  watcher.OnIdle();  // a compositor may repeat itself; no restart loop
  EXPECT_EQ(host.starts, 1);
  if (*GetParam().logged) {
    ASSERT_FALSE(host.logs.empty());
    EXPECT_NE(host.logs.back().find(GetParam().logged), std::string::npos) << host.logs.back();
  }
  watcher.OnResumed();
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 2);
}

INSTANTIATE_TEST_SUITE_P(Ends, WatcherCrashTest,
                         ::testing::Values(CrashCase{"killed", {0, 11}, "signal 11"},
                                           CrashCase{"failed", {1, 0}, "status 1"},
                                           CrashCase{"another_show_runs", {0, 0}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatcherTest, ShowThatCannotStartWaitsForInput) {
  host.startWorks = false;
  watcher.OnIdle();
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 1);
  EXPECT_FALSE(watcher.Active());
  host.startWorks = true;
  watcher.OnResumed();
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 2);
}

TEST_F(WatcherTest, InhibitorHoldsTheShowOffAndItsEndCountsTheIdleTimeAnew) {
  const uint32_t cookie = watcher.OnInhibit(":1.5", "firefox", "video");
  ASSERT_NE(cookie, 0u);
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 0);
  EXPECT_FALSE(watcher.OnUnInhibit(":1.6", cookie)) << "only its holder gives it back";
  EXPECT_TRUE(host.holdOffs.empty());
  EXPECT_TRUE(watcher.OnUnInhibit(":1.5", cookie));
  EXPECT_EQ(host.holdOffs, std::vector<uint32_t>{300});
  EXPECT_EQ(host.arms.size(), 1u) << "no new idle notification";
  EXPECT_EQ(host.starts, 0) << "not at once: a whole idle time after the inhibitor";
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 0) << "the compositor's idle does not cut the hold-off short";
  watcher.OnHoldOffEnded();
  EXPECT_EQ(host.starts, 1);
}

TEST_F(WatcherTest, HolderLeavingTheBusEndsItsInhibitors) {
  watcher.OnInhibit(":1.5", "mpv", "a");
  watcher.OnInhibit(":1.5", "mpv", "b");
  watcher.OnInhibit(":1.7", "vlc", "c");
  watcher.OnIdle();
  watcher.OnSenderLeft(":1.5");
  EXPECT_TRUE(host.holdOffs.empty()) << ":1.7 still holds one";
  watcher.OnSenderLeft(":1.7");
  EXPECT_EQ(host.holdOffs.size(), 1u);
  watcher.OnHoldOffEnded();
  EXPECT_EQ(host.starts, 1);
}

TEST_F(WatcherTest, LockedSessionStartsNoShow) {
  host.locked = true;
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 0);
  EXPECT_FALSE(watcher.OnSetActive(true)) << "not even when asked";
  EXPECT_EQ(host.starts, 0);
}

TEST_F(WatcherTest, LockedHintEndsTheShowAndUnlockCountsAnew) {
  watcher.OnIdle();
  watcher.OnLockedHint(true);
  EXPECT_EQ(host.stops, 1);
  watcher.OnShowEnded(ShowExit{0, 0});
  watcher.OnResumed();
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 1) << "no show while the hint says locked";
  watcher.OnLockedHint(false);
  EXPECT_EQ(host.holdOffs.size(), 1u);
  watcher.OnHoldOffEnded();
  EXPECT_EQ(host.starts, 2);
}

TEST_F(WatcherTest, LogindIdleInhibitorHoldsTheShowOffAndIsAskedAgainLater) {
  host.blocked = true;
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 0);
  EXPECT_EQ(host.holdOffs.size(), 1u) << "asked again after another idle time";
  host.blocked = false;
  watcher.OnHoldOffEnded();
  EXPECT_EQ(host.starts, 1);
}

TEST_F(WatcherTest, SleepEndsTheShowAndWakingCountsAnew) {
  watcher.OnIdle();
  watcher.OnPrepareForSleep(true);
  EXPECT_EQ(host.stops, 1);
  watcher.OnShowEnded(ShowExit{0, 0});
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 1) << "no show again before the machine wakes";
  watcher.OnPrepareForSleep(false);
  EXPECT_EQ(host.holdOffs.size(), 1u) << "the idle time counts from the wake-up";
  watcher.OnHoldOffEnded();
  EXPECT_EQ(host.starts, 2);
}

TEST_F(WatcherTest, SetActiveAndSimulatedActivity) {
  EXPECT_TRUE(watcher.OnSetActive(true));
  EXPECT_EQ(host.starts, 1);
  EXPECT_TRUE(watcher.OnSetActive(true));
  EXPECT_EQ(host.starts, 1) << "one show at a time";
  watcher.OnSimulateUserActivity();
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(host.holdOffs.size(), 1u);
}

TEST_F(WatcherTest, LockRequestsReachTheHook) {
  std::vector<bool> requests;
  watcher.OnLockRequest(true);
  EXPECT_FALSE(host.logs.empty()) << "without a hook the request is logged";
  watcher.SetLockHook([&](bool lock) { requests.push_back(lock); });
  watcher.OnLockRequest(true);
  watcher.OnLockRequest(false);
  EXPECT_EQ(requests, (std::vector<bool>{true, false}));
}

TEST_F(WatcherTest, SessionGoneAndSignalEndTheWatcherAndTheShow) {
  watcher.OnIdle();
  watcher.OnSessionGone("the Wayland compositor went away");
  EXPECT_EQ(host.quit, 1);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(host.logs.back(), "the Wayland compositor went away");
  FakeHost other;
  Watcher quiet(&other, 60);
  quiet.OnTerminate();
  EXPECT_EQ(other.quit, 0);
  EXPECT_EQ(other.stops, 0);
}

}  // namespace
