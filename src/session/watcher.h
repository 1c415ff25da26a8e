// The resident watcher's rules: when the session has been idle long enough,
// no inhibitor is held and nothing locks the session, start one show; after
// a show, wait for input and a whole new idle period before the next, so a
// show that crashes or finds another running is never restarted in a loop.
// The idle source is armed once, at the start; an idle period that must
// count from an event (an inhibitor's end, an unlock, a wake-up) is a
// hold-off of the same length beside it.
//
// The lock: started lockAfterSeconds after a show began (the show goes on
// until the lock covers every output), and, with onSleep, on logind's Lock
// and before sleep, which waits on a delay inhibitor until the lock is up.
// Only the password unlocks (logind's Unlock does not); a lock that dies
// otherwise is started again at once, a few times a minute at most, so
// that it takes the abandoned lock over. LockedHint follows the lock.
#pragma once

#include <string>

#include "lock/restart_budget.h"
#include "platform/session/session_events.h"
#include "session/inhibitors.h"

struct LockPolicy {
  uint32_t afterSeconds = 0;  // after the show's start; 0: never
  bool onSleep = false;       // logind's Lock and PrepareForSleep lock
};

// Sleep waits this long at most for the lock to be up.
inline constexpr uint32_t kSleepBoundSeconds = 4;

class Watcher : public SessionListener {
 public:
  Watcher(WatchHost* host, uint32_t idleSeconds, LockPolicy lock = {})
      : host_(host), idleSeconds_(idleSeconds), lock_(lock) {}
  void Start();

  void OnIdle() override;
  void OnResumed() override;
  void OnShowEnded(const ShowExit& exit) override;
  void OnHoldOffEnded() override;
  void OnSessionGone(const std::string& why) override;
  void OnTerminate() override;
  void OnLockedHint(bool locked) override;
  void OnLockRequest(bool lock) override;
  void OnPrepareForSleep(bool sleeping) override;
  void OnLockUp() override;
  void OnLockEnded(const ShowExit& exit) override;
  void OnAlarm(Alarm alarm) override;
  uint32_t OnInhibit(const std::string& sender, const std::string& application, const std::string& reason) override;
  bool OnUnInhibit(const std::string& sender, uint32_t cookie) override;
  void OnSenderLeft(const std::string& sender) override;
  bool OnSetActive(bool active) override;
  void OnSimulateUserActivity() override;
  bool Active() const override { return showing_; }
  uint32_t ActiveSeconds() const override;
  uint32_t SessionIdleSeconds() const override;

  const InhibitorRegistry& Inhibitors() const { return inhibitors_; }
  bool LockRunning() const { return lockState_ != LockState::None; }
  bool LockUp() const { return lockState_ == LockState::Up; }

 private:
  bool MayStart();
  void TryStart();
  void Begin();
  void Rearm();
  void InhibitorsMayHaveEnded();
  void Lock(const char* why);
  void LetSleepGo();

  WatchHost* host_;
  uint32_t idleSeconds_;
  LockPolicy lock_;
  InhibitorRegistry inhibitors_;
  enum class LockState { None, Starting, Up };
  LockState lockState_ = LockState::None;
  RestartBudget lockRestarts_;
  bool sleepHeld_ = false;  // the delay inhibitor is taken
  bool idle_ = false;
  bool showing_ = false;
  bool needInput_ = false;  // a show ended while the user stayed away
  bool heldOff_ = false;    // an idle period counting from an event runs
  bool lockedHint_ = false;
  bool sleeping_ = false;
  uint64_t idleSince_ = 0;
  uint64_t showSince_ = 0;
};
