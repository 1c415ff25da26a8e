// The watcher's side of logind (org.freedesktop.login1 on the system bus):
// the session's LockedHint and an "idle" inhibitor lock hold the show off,
// SetIdleHint follows the show, SetLockedHint the lock, a "sleep" delay
// inhibitor lets the lock come before sleep, and Lock, Unlock and
// PrepareForSleep reach the listener.
#pragma once

#include <string>

#include "platform/session/session_events.h"

struct sd_bus;
struct sd_bus_slot;

class LogindClient {
 public:
  ~LogindClient();
  // false with the reason when logind or our session is not there; the
  // watcher then goes on without it.
  bool Open(sd_bus* system, SessionListener* listener, std::string* why);
  bool Opened() const { return bus_ != nullptr; }
  // A read that fails counts as locked and blocked: no show on a guess.
  bool Locked();
  bool IdleBlocked();
  void SetIdleHint(bool idle);
  void SetLockedHint(bool locked);
  // Takes the delay inhibitor (asked without waiting) or lets it go.
  void HoldSleep(bool hold);

  // sd-bus's callbacks, in the .cpp.
  friend struct LogindCalls;

 private:
  sd_bus* bus_ = nullptr;
  SessionListener* listener_ = nullptr;
  std::string session_;  // the session's object path
  bool lockedHint_ = false;
  sd_bus_slot* slots_[4] = {};
  bool holdSleep_ = false;  // wanted; the answer may still be on its way
  sd_bus_slot* inhibitCall_ = nullptr;
  int sleepFd_ = -1;        // held, the inhibitor lasts
};
