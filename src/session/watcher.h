// The resident watcher's rules: when the session has been idle long enough,
// no inhibitor is held and nothing locks the session, start one show; after
// a show, wait for input and a whole new idle period before the next, so a
// show that crashes or finds another running is never restarted in a loop.
// The idle source is armed once, at the start; an idle period that must
// count from an event (an inhibitor's end, an unlock, a wake-up) is a
// hold-off of the same length beside it.
#pragma once

#include <functional>
#include <string>

#include "platform/session/session_events.h"
#include "session/inhibitors.h"

class Watcher : public SessionListener {
 public:
  Watcher(WatchHost* host, uint32_t idleSeconds) : host_(host), idleSeconds_(idleSeconds) {}
  void Start();
  // Where the lock plugs in: logind's Lock (true) and Unlock (false).
  void SetLockHook(std::function<void(bool lock)> hook) { lockHook_ = std::move(hook); }

  void OnIdle() override;
  void OnResumed() override;
  void OnShowEnded(const ShowExit& exit) override;
  void OnHoldOffEnded() override;
  void OnSessionGone(const std::string& why) override;
  void OnTerminate() override;
  void OnLockedHint(bool locked) override;
  void OnLockRequest(bool lock) override;
  void OnPrepareForSleep(bool sleeping) override;
  uint32_t OnInhibit(const std::string& sender, const std::string& application, const std::string& reason) override;
  bool OnUnInhibit(const std::string& sender, uint32_t cookie) override;
  void OnSenderLeft(const std::string& sender) override;
  bool OnSetActive(bool active) override;
  void OnSimulateUserActivity() override;
  bool Active() const override { return showing_; }
  uint32_t ActiveSeconds() const override;
  uint32_t SessionIdleSeconds() const override;

  const InhibitorRegistry& Inhibitors() const { return inhibitors_; }

 private:
  bool MayStart();
  void TryStart();
  void Begin();
  void Rearm();
  void InhibitorsMayHaveEnded();

  WatchHost* host_;
  uint32_t idleSeconds_;
  InhibitorRegistry inhibitors_;
  std::function<void(bool)> lockHook_;
  bool idle_ = false;
  bool showing_ = false;
  bool needInput_ = false;  // a show ended while the user stayed away
  bool heldOff_ = false;    // an idle period counting from an event runs
  bool lockedHint_ = false;
  bool sleeping_ = false;
  uint64_t idleSince_ = 0;
  uint64_t showSince_ = 0;
};
