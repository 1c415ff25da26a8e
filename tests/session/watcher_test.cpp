// The watcher's rules against a host that records what it is asked: when a
// show starts, what holds it off, and that a show ending without input
// never starts the next one by itself.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "session/watcher.h"

namespace {

// Drives Watcher by calling its event methods in the order a session might deliver them, then
// checks what it asked of its host. FakeHost is that host: it records requests in vectors,
// counters and a map, and answers questions from fields a test sets. Nothing happens by itself:
// the clock moves when a test adds to it, and an alarm or hold-off ends when a test says so. One
// fixture has no lock policy, the other locks after a time and on sleep, and both start the
// watcher before the test body.
class FakeHost : public WatchHost {
 public:
  void ArmIdle(uint32_t seconds) override { arms.push_back(seconds); }
  void HoldOff(uint32_t seconds) override { holdOffs.push_back(seconds); }
  bool StartShow() override {
    // Counted before the answer, so a start that fails still shows as a try.
    ++starts;
    return startWorks;
  }
  void StopShow() override { ++stops; }
  bool StartLock() override {
    ++lockStarts;
    return lockStartWorks;
  }
  void SetIdleHint(bool idle) override { idleHints.push_back(idle); }
  void SetLockedHint(bool locked) override { lockedHints.push_back(locked); }
  void HoldSleep(bool hold) override { sleepHolds.push_back(hold); }
  // Setting an alarm again replaces its time. One delivered through OnAlarm stays in the map until
  // the watcher cancels it, so count() tells whether a cancel came.
  void SetAlarm(Alarm alarm, uint32_t seconds) override { alarms[alarm] = seconds; }
  void CancelAlarm(Alarm alarm) override { alarms.erase(alarm); }
  void ActiveChanged(bool active) override { activeSignals.push_back(active); }
  bool SessionLocked() override { return locked; }
  bool IdleBlocked() override { return blocked; }
  uint64_t NowSeconds() override { return now; }
  void Log(const std::string& line) override { logs.push_back(line); }
  void Quit(int status) override { quit = status; }

  std::vector<uint32_t> arms, holdOffs;
  // quit begins at -1 because 0 and 1 are both statuses a test expects.
  int starts = 0, stops = 0, quit = -1, lockStarts = 0;
  bool startWorks = true, locked = false, blocked = false, lockStartWorks = true;
  std::vector<bool> lockedHints, sleepHolds;
  std::map<Alarm, uint32_t> alarms;
  uint64_t now = 1000;
  std::vector<bool> idleHints, activeSignals;
  std::vector<std::string> logs;
};

class WatcherTest : public ::testing::Test {
 protected:
  // Start arms the idle source, so arms already holds one entry when a test body begins.
  void SetUp() override { watcher.Start(); }
  // The show ends as input ends it: the compositor says so too.
  void InputEndsShow() {
    watcher.OnResumed();
    watcher.OnShowEnded(ShowExit{0, 0});
  }
  // Declared before the watcher, which holds a pointer to it: members are destroyed in reverse
  // order, so the host outlives the watcher.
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
  // The 300 seconds of idle that led to the show count too: 300 + 7 = 307.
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
  // The late report must lift the wait that the show's end began, or the next idle would be
  // ignored as in the crash cases below.
  watcher.OnResumed();
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 2);
}

// The exit holds a status and then a signal number: {0, 11} is a death by signal 11, {1, 0} an
// exit with status 1. An empty logged text skips the log check.
struct CrashCase {
  const char* name;
  ShowExit exit;
  const char* logged;
};
class WatcherCrashTest : public WatcherTest, public ::testing::WithParamInterface<CrashCase> {};

// No OnResumed comes before the end, which is how the watcher tells this from a show ended by
// input. A further idle report must then start nothing; input followed by idle must.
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

// The second OnIdle must not try again, or a show that cannot start would be tried at each
// repeated idle report.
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

// Giving the inhibitor back starts no show; it asks the host for a hold-off of the full 300
// seconds. An OnIdle during that time is ignored, and the start comes from OnHoldOffEnded.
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

// Both inhibitors of :1.5 go at once, but the hold-off waits until the last holder has left.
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
  // No locked hint has been delivered here, so the host's own answer is what must stop the start.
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
  // StopShow merely asks; the show counts as over when its end is delivered.
  watcher.OnShowEnded(ShowExit{0, 0});
  // Input and then idle would otherwise start a show, so the hint alone is what holds it off here.
  watcher.OnResumed();
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 1) << "no show while the hint says locked";
  watcher.OnLockedHint(false);
  EXPECT_EQ(host.holdOffs.size(), 1u);
  watcher.OnHoldOffEnded();
  EXPECT_EQ(host.starts, 2);
}

// The watcher gets no event here when the block goes away, so it has to ask again: a blocked try
// begins a hold-off, and its end makes the next try.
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
  // The user is still idle as the machine goes down, so an idle report in this gap must not bring
  // the show back.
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
  // Treated like real input: the running show is stopped and the idle time counts anew.
  watcher.OnSimulateUserActivity();
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(host.holdOffs.size(), 1u);
}

// The lock: a show of ten minutes, and sleep and logind's requests lock.
class WatcherLockTest : public ::testing::Test {
 protected:
  void SetUp() override { watcher.Start(); }
  // Brings the lock to the state where it covers the screen. The request starts the locker, and
  // OnLockUp is its report that it is in place; the locked hint waits for that report.
  void LockUp() {
    watcher.OnLockRequest(true);
    watcher.OnLockUp();
  }
  void InputEnds() {
    watcher.OnResumed();
    watcher.OnShowEnded(ShowExit{0, 0});
  }
  FakeHost host;
  // The 600 seconds run from the show's start, so with the 300 before it the lock is due after 900
  // seconds without input.
  Watcher watcher{&host, 300, LockPolicy{600, true}};
};

// The order leaves no gap: the alarm starts the lock beside the running show, OnLockUp sets the
// hint and stops the show, and the locker's clean end clears the hint. Stopping the show at the
// alarm would bare the desktop while the lock is still coming up.
TEST_F(WatcherLockTest, ShowRunsItsTimeThenTheLockCoversItAndThePasswordEndsIt) {
  watcher.OnIdle();
  ASSERT_EQ(host.starts, 1);
  EXPECT_EQ(host.alarms.at(Alarm::LockAfter), 600u) << "counted from the show's start";
  watcher.OnAlarm(Alarm::LockAfter);
  EXPECT_EQ(host.lockStarts, 1);
  EXPECT_EQ(host.stops, 0) << "the show stays until the lock covers every output";
  EXPECT_TRUE(host.lockedHints.empty()) << "not locked before the lock says so";
  watcher.OnLockUp();
  EXPECT_EQ(host.lockedHints, std::vector<bool>{true});
  EXPECT_EQ(host.stops, 1);
  watcher.OnShowEnded(ShowExit{0, 0});
  watcher.OnIdle();
  EXPECT_EQ(host.starts, 1) << "no show while the lock runs";
  EXPECT_FALSE(watcher.OnSetActive(true));
  watcher.OnLockEnded(ShowExit{0, 0});
  EXPECT_EQ(host.lockedHints, (std::vector<bool>{true, false}));
  EXPECT_EQ(host.lockStarts, 1);
  ASSERT_FALSE(host.holdOffs.empty()) << "after the unlock idle counts anew";
  watcher.OnHoldOffEnded();
  EXPECT_EQ(host.starts, 2);
}

TEST_F(WatcherLockTest, ShowEndedByInputBeforeItsTimeLocksNothing) {
  watcher.OnIdle();
  InputEnds();
  // An alarm left running would lock the session later, while the user is at work.
  EXPECT_EQ(host.alarms.count(Alarm::LockAfter), 0u);
}

struct RequestCase {
  const char* name;
  bool onSleep;
  bool lock;
  int lockStarts;
};
class WatcherRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(WatcherRequestTest, OnlyLockOnSleepLetsLogindLockAndNothingLetsItUnlock) {
  FakeHost host;
  // The lock time is 0 in all rows, so onSleep is the one setting that can let a request through.
  Watcher watcher(&host, 300, LockPolicy{0, GetParam().onSleep});
  watcher.Start();
  watcher.OnLockRequest(GetParam().lock);
  EXPECT_EQ(host.lockStarts, GetParam().lockStarts);
  EXPECT_FALSE(host.logs.empty()) << "each request is logged";
}

INSTANTIATE_TEST_SUITE_P(Requests, WatcherRequestTest,
                         ::testing::Values(RequestCase{"lock_on", true, true, 1}, RequestCase{"lock_off", false, true, 0},
                                           RequestCase{"unlock_on", true, false, 0},
                                           RequestCase{"unlock_off", false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The hint list stays at one true: a request from outside neither ends the locker nor clears the
// hint.
TEST_F(WatcherLockTest, LogindsUnlockLeavesTheLockUp) {
  LockUp();
  watcher.OnLockRequest(false);
  EXPECT_TRUE(watcher.LockUp());
  EXPECT_EQ(host.lockedHints, std::vector<bool>{true});
  watcher.OnLockRequest(true);
  EXPECT_EQ(host.lockStarts, 1) << "one lock at a time";
}

// Follow the hold through sleepHolds: true from Start, false once the lock is up, true again on
// waking. At the second sleep the lock is still up, so the hold is dropped without a new lock or a
// wait.
TEST_F(WatcherLockTest, SleepWaitsOnTheInhibitorUntilTheLockIsUpAndTakesItAgainOnWaking) {
  EXPECT_EQ(host.sleepHolds, std::vector<bool>{true});
  watcher.OnIdle();
  watcher.OnPrepareForSleep(true);
  EXPECT_EQ(host.lockStarts, 1);
  EXPECT_EQ(host.stops, 0) << "the show stays until the lock covers it";
  EXPECT_EQ(host.alarms.at(Alarm::SleepBound), kSleepBoundSeconds);
  EXPECT_EQ(host.sleepHolds, std::vector<bool>{true}) << "held until the lock is up";
  watcher.OnLockUp();
  EXPECT_EQ(host.sleepHolds, (std::vector<bool>{true, false}));
  EXPECT_EQ(host.alarms.count(Alarm::SleepBound), 0u);
  watcher.OnPrepareForSleep(false);
  EXPECT_EQ(host.sleepHolds, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(watcher.LockUp()) << "waking unlocks nothing";
  watcher.OnPrepareForSleep(true);
  EXPECT_EQ(host.sleepHolds, (std::vector<bool>{true, false, true, false})) << "already locked: sleep goes on at once";
  EXPECT_EQ(host.lockStarts, 1);
}

// Two ways out of the wait. In the first sleep the SleepBound alarm drops the hold though the lock
// is not up; in the second the lock cannot start, so the hold is dropped at once.
TEST_F(WatcherLockTest, SleepNeverWaitsForALockThatIsLateOrCannotStart) {
  watcher.OnPrepareForSleep(true);
  watcher.OnAlarm(Alarm::SleepBound);
  EXPECT_EQ(host.sleepHolds, (std::vector<bool>{true, false}));
  EXPECT_TRUE(watcher.LockRunning()) << "the late lock still comes";
  watcher.OnPrepareForSleep(false);
  // Status 2 ends the lock without a restart, so the next sleep has to start one itself and meets
  // the failure set below.
  watcher.OnLockEnded(ShowExit{2, 0});
  host.lockStartWorks = false;
  watcher.OnPrepareForSleep(true);
  EXPECT_EQ(host.sleepHolds, (std::vector<bool>{true, false, true, false}));
}

// A failed start, a lock that comes up and repeated deaths must not touch the hold while no sleep
// is pending; the list keeps the one true from Start.
TEST_F(WatcherLockTest, AwakeTheInhibitorWaitsForTheNextSleepWhateverTheLockDoes) {
  host.lockStartWorks = false;
  watcher.OnLockRequest(true);
  host.lockStartWorks = true;
  LockUp();
  watcher.OnLockEnded(ShowExit{2, 0});
  LockUp();
  for (int i = 0; i < 10; ++i) watcher.OnLockEnded(ShowExit{0, 9});
  EXPECT_EQ(host.sleepHolds, std::vector<bool>{true});
}

TEST(WatcherSleepTest, WithoutLockOnSleepSleepEndsTheShowAndHoldsNothing) {
  FakeHost host;
  Watcher watcher(&host, 300, LockPolicy{0, false});
  watcher.Start();
  watcher.OnIdle();
  watcher.OnPrepareForSleep(true);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(host.lockStarts, 0);
  // Empty means HoldSleep was not called at all, not even with false.
  EXPECT_TRUE(host.sleepHolds.empty());
}

// The hints show whether the session still counts as locked. In these rows only the clean exit
// adds a false; after status 2 or 3 nothing is started again, yet the hint stays true.
struct EndCase {
  const char* name;
  ShowExit exit;
  bool restarted;
  std::vector<bool> hints;
};
class WatcherLockEndTest : public WatcherLockTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(WatcherLockEndTest, ADeadLockIsStartedAgainAtOnce) {
  LockUp();
  watcher.OnLockEnded(GetParam().exit);
  // The 2 is the start made by LockUp plus one restart.
  EXPECT_EQ(host.lockStarts, GetParam().restarted ? 2 : 1);
  EXPECT_EQ(watcher.LockRunning(), GetParam().restarted);
  EXPECT_EQ(host.lockedHints, GetParam().hints);
}

INSTANTIATE_TEST_SUITE_P(Ends, WatcherLockEndTest,
                         ::testing::Values(EndCase{"unlocked", {0, 0}, false, {true, false}},
                                           EndCase{"killed", {0, 9}, true, {true}},
                                           EndCase{"crashed", {0, 11}, true, {true}},
                                           EndCase{"failed", {1, 0}, true, {true}},
                                           EndCase{"another_locker", {2, 0}, false, {true}},
                                           EndCase{"no_lock_protocol", {3, 0}, false, {true}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatcherLockTest, ALockThatDiesAtOnceEveryTimeIsNotStartedForEver) {
  watcher.OnLockRequest(true);
  // The clock stands still, so all these deaths fall into one window: one start from the request,
  // kStarts restarts, and the later deaths start nothing.
  for (int i = 0; i < 20; ++i) watcher.OnLockEnded(ShowExit{0, 9});
  EXPECT_EQ(host.lockStarts, 1 + RestartBudget::kStarts);
  EXPECT_FALSE(watcher.LockRunning());
  // The window is in milliseconds and the clock in seconds. Once it has passed, the request and
  // one restart add two starts: 1 + kStarts + 2.
  host.now += RestartBudget::kWindowMs / 1000;
  watcher.OnLockRequest(true);
  watcher.OnLockEnded(ShowExit{0, 9});
  EXPECT_EQ(host.lockStarts, 3 + RestartBudget::kStarts) << "a minute later it may again";
}

TEST_F(WatcherTest, SessionGoneAndSignalEndTheWatcherAndTheShow) {
  watcher.OnIdle();
  watcher.OnSessionGone("the Wayland compositor went away");
  EXPECT_EQ(host.quit, 1);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(host.logs.back(), "the Wayland compositor went away");
  FakeHost other;
  // Start is not called and no show runs, so ending must quit with 0 and ask for no stop. A lost
  // session above quits with 1.
  Watcher quiet(&other, 60);
  quiet.OnTerminate();
  EXPECT_EQ(other.quit, 0);
  EXPECT_EQ(other.stops, 0);
}

}  // namespace
