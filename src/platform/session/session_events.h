// What the session tells the watcher (SessionListener) and what the watcher
// asks of the session (WatchHost). The glue under platform/session calls the
// one and implements the other; the watcher's rules sit above, in session/.
#pragma once

#include <cstdint>
#include <string>

// How a show child ended: its exit status, or the signal that killed it.
struct ShowExit {
  int status = 0;
  int signal = 0;  // 0: it exited
};

// The watcher's timers beside the hold-off: the lock a while after the
// show started, and the bound on how long sleep waits for the lock.
enum class Alarm { LockAfter, SleepBound };

class SessionListener {
 public:
  virtual ~SessionListener() = default;
  // The idle source: no input for the armed time, and input again.
  virtual void OnIdle() = 0;
  virtual void OnResumed() = 0;
  virtual void OnShowEnded(const ShowExit& exit) = 0;
  virtual void OnHoldOffEnded() = 0;  // the time HoldOff asked for has passed
  // The compositor, display or bus the idle source needs went away.
  virtual void OnSessionGone(const std::string& why) = 0;
  virtual void OnTerminate() = 0;  // an ending signal
  // logind: the session's LockedHint, its Lock and Unlock requests, sleep.
  virtual void OnLockedHint(bool locked) = 0;
  virtual void OnLockRequest(bool lock) = 0;
  virtual void OnPrepareForSleep(bool sleeping) = 0;
  // The lock the watcher started: it says the session is locked (every
  // output covered), and it ended (status 0: unlocked by the password).
  virtual void OnLockUp() = 0;
  virtual void OnLockEnded(const ShowExit& exit) = 0;
  virtual void OnAlarm(Alarm alarm) = 0;
  // org.freedesktop.ScreenSaver, where the watcher owns the name. sender is
  // the caller's unique bus name.
  virtual uint32_t OnInhibit(const std::string& sender, const std::string& application,
                             const std::string& reason) = 0;
  virtual bool OnUnInhibit(const std::string& sender, uint32_t cookie) = 0;
  virtual void OnSenderLeft(const std::string& sender) = 0;
  virtual bool OnSetActive(bool active) = 0;
  virtual void OnSimulateUserActivity() = 0;
  virtual bool Active() const = 0;
  virtual uint32_t ActiveSeconds() const = 0;
  virtual uint32_t SessionIdleSeconds() const = 0;
};

class WatchHost {
 public:
  virtual ~WatchHost() = default;
  // Idle after this many seconds without input, counted from now.
  virtual void ArmIdle(uint32_t seconds) = 0;
  // OnHoldOffEnded after this many seconds (replacing one pending): an idle
  // period that counts from now, without a new idle notification (on sway
  // 1.8.1 one made while an application inhibited idle never fired in our
  // tries, unless another notification was destroyed after it).
  virtual void HoldOff(uint32_t seconds) = 0;
  virtual bool StartShow() = 0;  // false: it could not be started (logged)
  virtual void StopShow() = 0;   // asks the running show to end
  // The lock (pivora --lock) as a child that outlives the watcher: false
  // when it could not be started (logged).
  virtual bool StartLock() = 0;
  virtual void SetIdleHint(bool idle) = 0;
  virtual void SetLockedHint(bool locked) = 0;
  // logind's "sleep" delay inhibitor: taken (held until released) or let go.
  virtual void HoldSleep(bool hold) = 0;
  virtual void SetAlarm(Alarm alarm, uint32_t seconds) = 0;  // replaces one pending
  virtual void CancelAlarm(Alarm alarm) = 0;
  virtual void ActiveChanged(bool active) = 0;  // the ScreenSaver signal
  // Asked at the moment of a start: what logind says now.
  virtual bool SessionLocked() = 0;
  virtual bool IdleBlocked() = 0;
  virtual uint64_t NowSeconds() = 0;  // a monotonic clock
  virtual void Log(const std::string& line) = 0;
  virtual void Quit(int status) = 0;
};
