// What the watcher runs on: the idle source the session offers, the session
// bus (the ScreenSaver service) and the system bus (logind), the show child
// and the ending signals, all in one wait.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/session/idle_source.h"
#include "platform/session/logind_client.h"
#include "platform/session/poll_set.h"
#include "platform/session/screensaver_service.h"
#include "platform/session/session_events.h"
#include "platform/session/show_child.h"

class WatchSession : public WatchHost {
 public:
  // The show child: showProgram (empty: this program) with showArguments.
  WatchSession(std::string showProgram, std::vector<std::string> showArguments);
  ~WatchSession() override;
  // false with the one-line reason when the session offers no idle source.
  bool Open(SessionListener* listener, std::string* why);
  const char* IdleSourceName() const { return idle_ ? idle_->Name() : "none"; }
  // After a failed Open: a saver host of the session starts savers itself.
  bool SaverHostRuns() const { return saverHost_; }
  // Waits and dispatches until Quit; answers Quit's status.
  int Run();

  void ArmIdle(uint32_t seconds) override;
  void HoldOff(uint32_t seconds) override;
  bool StartShow() override;
  void StopShow() override;
  bool StartLock() override;
  void SetIdleHint(bool idle) override { logind_.SetIdleHint(idle); }
  void SetLockedHint(bool locked) override { logind_.SetLockedHint(locked); }
  void HoldSleep(bool hold) override { logind_.HoldSleep(hold); }
  void SetAlarm(Alarm alarm, uint32_t seconds) override;
  void CancelAlarm(Alarm alarm) override;
  void ActiveChanged(bool active) override;
  bool SessionLocked() override { return logind_.Locked(); }
  bool IdleBlocked() override { return logind_.IdleBlocked(); }
  uint64_t NowSeconds() override;
  void Log(const std::string& line) override;
  void Quit(int status) override;

 private:
  bool OpenIdleSource(std::string* why);
  void OpenBuses();
  bool WatchSignals();
  int AddTimer(std::function<void()> fired);
  void ReadLockReport();
  void CloseLockReport();

  std::string showProgram_;
  std::vector<std::string> showArguments_;
  SessionListener* listener_ = nullptr;
  PollSet polls_;
  std::unique_ptr<IdleSource> idle_;
  ShowChild show_{&polls_};
  ShowChild lock_{&polls_, true};
  int lockReport_ = -1;  // the lock's report pipe, read end
  int lockReportId_ = 0;
  std::string lockReportText_;
  struct sd_bus* sessionBus_ = nullptr;
  struct sd_bus* systemBus_ = nullptr;
  std::unique_ptr<ScreenSaverService> service_;
  LogindClient logind_;
  int signalFd_ = -1;
  int timerFd_ = -1;                   // the hold-off
  int alarmFds_[2] = {-1, -1};         // by Alarm
  bool saverHost_ = false;
  bool quit_ = false;
  int status_ = 0;
};
