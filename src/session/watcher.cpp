// The idle source reports idle and input again by itself; what it says is
// the truth about input. A hold-off only delays a start.
#include "session/watcher.h"

void Watcher::Start() {
  host_->ArmIdle(idleSeconds_);
  if (lock_.onSleep) {
    host_->HoldSleep(true);
    sleepHeld_ = true;
  }
}

bool Watcher::MayStart() {
  if (!idle_ || showing_ || needInput_ || sleeping_ || heldOff_ || LockRunning()) return false;
  if (!inhibitors_.Empty()) return false;
  // Asked now: a locker may have locked without our hearing of it.
  if (lockedHint_ || host_->SessionLocked()) {
    host_->Log("the session is locked: no show");
    return false;
  }
  if (host_->IdleBlocked()) {
    host_->Log("an idle inhibitor is held in logind: no show");
    Rearm();  // asked again after another idle period
    return false;
  }
  return true;
}

void Watcher::TryStart() {
  if (MayStart()) Begin();
}

void Watcher::Begin() {
  if (!host_->StartShow()) {
    needInput_ = true;
    return;
  }
  showing_ = true;
  showSince_ = host_->NowSeconds();
  if (lock_.afterSeconds > 0) host_->SetAlarm(Alarm::LockAfter, lock_.afterSeconds);
  host_->SetIdleHint(true);
  host_->ActiveChanged(true);
}

// A fresh idle period is a fresh start: the show may come at its end.
void Watcher::Rearm() {
  needInput_ = false;
  heldOff_ = true;
  host_->HoldOff(idleSeconds_);
}

void Watcher::OnHoldOffEnded() {
  heldOff_ = false;
  TryStart();
}

void Watcher::OnIdle() {
  idle_ = true;
  const uint64_t now = host_->NowSeconds();
  idleSince_ = now > idleSeconds_ ? now - idleSeconds_ : 0;
  TryStart();
}

void Watcher::OnResumed() {
  idle_ = false;
  needInput_ = false;
}

void Watcher::OnShowEnded(const ShowExit& exit) {
  showing_ = false;
  host_->CancelAlarm(Alarm::LockAfter);
  if (exit.signal != 0) host_->Log("the show was killed by signal " + std::to_string(exit.signal) + "; waiting again");
  else if (exit.status != 0) host_->Log("the show ended with status " + std::to_string(exit.status) + "; waiting again");
  // Input ends a show before the idle source says so; either way the next
  // show needs the user to come and go again.
  if (idle_) needInput_ = true;
  host_->SetIdleHint(false);
  host_->ActiveChanged(false);
}

void Watcher::OnSessionGone(const std::string& why) {
  host_->Log(why);
  if (showing_) host_->StopShow();
  host_->Quit(1);
}

void Watcher::OnTerminate() {
  if (showing_) host_->StopShow();
  host_->Quit(0);
}

void Watcher::OnLockedHint(bool locked) {
  lockedHint_ = locked;
  // The show is not wanted under a lock; after it, idle counts anew.
  if (locked && showing_) host_->StopShow();
  if (!locked) Rearm();
}

void Watcher::OnLockRequest(bool lock) {
  // Fail closed: whoever may send logind's Unlock, only the password ends our lock.
  if (!lock) host_->Log("logind asks to unlock; only the password unlocks");
  else if (!lock_.onSleep) host_->Log("logind asks for a lock; LockOnSleep is 0: no lock");
  else Lock("logind asks for a lock");
}

void Watcher::OnPrepareForSleep(bool sleeping) {
  sleeping_ = sleeping;
  if (!sleeping) {
    host_->CancelAlarm(Alarm::SleepBound);
    if (lock_.onSleep && !sleepHeld_) {
      host_->HoldSleep(true);
      sleepHeld_ = true;
    }
    Rearm();
    return;
  }
  if (!lock_.onSleep) {
    if (showing_) host_->StopShow();
    return;
  }
  // The show stays until the lock covers it.
  if (LockUp()) {
    LetSleepGo();
    return;
  }
  host_->SetAlarm(Alarm::SleepBound, kSleepBoundSeconds);
  Lock("the machine goes to sleep");
}

void Watcher::Lock(const char* why) {
  if (LockRunning()) return;
  if (!host_->StartLock()) {
    LetSleepGo();  // sleep does not wait for a lock that cannot come
    return;
  }
  host_->Log(std::string(why) + ": locking");
  lockState_ = LockState::Starting;
}

// Only a sleep that waits is let go: awake, the inhibitor waits for the next.
void Watcher::LetSleepGo() {
  if (!sleepHeld_ || !sleeping_) return;
  host_->HoldSleep(false);
  sleepHeld_ = false;
  host_->CancelAlarm(Alarm::SleepBound);
}

void Watcher::OnLockUp() {
  if (lockState_ != LockState::Starting) return;
  lockState_ = LockState::Up;
  host_->Log("locked");
  host_->SetLockedHint(true);
  host_->CancelAlarm(Alarm::LockAfter);
  LetSleepGo();
  // The lock's own pictures go on where the show was.
  if (showing_) host_->StopShow();
}

void Watcher::OnLockEnded(const ShowExit& exit) {
  lockState_ = LockState::None;
  if (exit.signal == 0 && exit.status == 0) {
    host_->Log("unlocked");
    host_->SetLockedHint(false);
    Rearm();
    return;
  }
  // 2: another locker holds the session; 3: no lock protocol here (the
  // desktop's locker was asked). Either way a new lock of ours cannot help.
  if (exit.signal == 0 && (exit.status == 2 || exit.status == 3)) {
    host_->Log("the lock ended with status " + std::to_string(exit.status) + "; not starting it again");
    LetSleepGo();
    return;
  }
  const std::string how =
      exit.signal ? "was killed by signal " + std::to_string(exit.signal) : "ended with status " + std::to_string(exit.status);
  // The compositor keeps the session locked for a new lock to take over.
  if (!lockRestarts_.Take(static_cast<int64_t>(host_->NowSeconds()) * 1000)) {
    host_->Log("the lock " + how + ", too often this minute; not starting it again");
    LetSleepGo();
    return;
  }
  Lock(("the lock " + how).c_str());
}

void Watcher::OnAlarm(Alarm alarm) {
  if (alarm == Alarm::LockAfter) {
    if (showing_) Lock("the show ran its time");
    return;
  }
  if (sleepHeld_) host_->Log("the lock was not up in time; sleep goes on");
  LetSleepGo();
}

uint32_t Watcher::OnInhibit(const std::string& sender, const std::string& application, const std::string& reason) {
  return inhibitors_.Add(sender, application, reason);
}

void Watcher::InhibitorsMayHaveEnded() {
  // The idle time counts from the end of the last inhibitor, as if the
  // player's video had been input.
  if (inhibitors_.Empty() && idle_ && !showing_) Rearm();
}

bool Watcher::OnUnInhibit(const std::string& sender, uint32_t cookie) {
  if (!inhibitors_.Remove(sender, cookie)) return false;
  InhibitorsMayHaveEnded();
  return true;
}

void Watcher::OnSenderLeft(const std::string& sender) {
  if (inhibitors_.RemoveSender(sender) > 0) InhibitorsMayHaveEnded();
}

bool Watcher::OnSetActive(bool active) {
  if (!active) {
    if (showing_) host_->StopShow();
    return true;
  }
  if (showing_) return true;
  if (LockRunning() || lockedHint_ || host_->SessionLocked()) return false;
  Begin();
  return showing_;
}

void Watcher::OnSimulateUserActivity() {
  if (showing_) host_->StopShow();
  Rearm();
}

uint32_t Watcher::ActiveSeconds() const {
  return showing_ ? static_cast<uint32_t>(host_->NowSeconds() - showSince_) : 0;
}

uint32_t Watcher::SessionIdleSeconds() const {
  return idle_ ? static_cast<uint32_t>(host_->NowSeconds() - idleSince_) : 0;
}
