// The buses are optional: without a session bus there is no ScreenSaver
// service, without logind no lock hint; the idle source is not.
#include "platform/session/watch_session.h"

#include <signal.h>
#include <fcntl.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/session/bus_connection.h"

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// A variable set to the empty string counts as not set.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

WatchSession::WatchSession(std::string showProgram, std::vector<std::string> showArguments)
    : showProgram_(std::move(showProgram)), showArguments_(std::move(showArguments)) {}

// The idle source and the service use the bus connections, so they go before the buses are closed.
// show_ and lock_ are destroyed after this body but before polls_, which their destructors may
// still use; keep polls_ declared ahead of them.
WatchSession::~WatchSession() {
  idle_.reset();
  service_.reset();
  CloseBus(sessionBus_);
  CloseBus(systemBus_);
  if (signalFd_ >= 0) close(signalFd_);
  if (timerFd_ >= 0) close(timerFd_);
  for (const int fd : alarmFds_)
    if (fd >= 0) close(fd);
  CloseLockReport();
}

bool WatchSession::Open(SessionListener* listener, std::string* why) {
  listener_ = listener;
  timerFd_ = AddTimer([this] { listener_->OnHoldOffEnded(); });
  // The index must equal the Alarm value, since SetAlarm and CancelAlarm cast the enum to find the
  // timer: LockAfter is 0, SleepBound is 1.
  alarmFds_[0] = AddTimer([this] { listener_->OnAlarm(Alarm::LockAfter); });
  alarmFds_[1] = AddTimer([this] { listener_->OnAlarm(Alarm::SleepBound); });
  if (!WatchSignals() || timerFd_ < 0 || alarmFds_[0] < 0 || alarmFds_[1] < 0) {
    *why = "cannot watch the ending signals or make a timer";
    return false;
  }
  // The idle source first: a session without one gets one line, not the
  // buses' too.
  if (!OpenIdleSource(why)) return false;
  OpenBuses();
  return true;
}

// The signals are blocked first because an unblocked one would take its default action and end the
// process instead of reaching the signalfd. With SIGPIPE ignored, writing to a closed peer gives
// an error rather than killing the watcher.
bool WatchSession::WatchSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndingSignals) sigaddset(&set, s);
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  signal(SIGPIPE, SIG_IGN);
  signalFd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd_ < 0) return false;
  PollSet::Source source;
  source.fd = signalFd_;
  // The descriptor does not block, so the loop drains what is queued and stops when read fails.
  source.ready = [this](short) {
    signalfd_siginfo info;
    while (read(signalFd_, &info, sizeof info) == sizeof info) listener_->OnTerminate();
  };
  polls_.Add(std::move(source));
  return true;
}

// Makes a disarmed timer and adds it to the poll set; -1 on failure.
int WatchSession::AddTimer(std::function<void()> fired) {
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (fd < 0) return -1;
  PollSet::Source source;
  source.fd = fd;
  source.ready = [fd, fired = std::move(fired)](short) {
    uint64_t expirations = 0;
    // The read clears the timer's readiness and also confirms the expiry. If an earlier turn of
    // the same pass cancelled or re-armed the timer, the read fails and fired is not called.
    if (read(fd, &expirations, sizeof expirations) == sizeof expirations) fired();
  };
  polls_.Add(std::move(source));
  return fd;
}

namespace {

// timerfd takes an all-zero time as "disarm", so an immediate timer needs 1 ns: 0 with never false
// fires at once, 0 with never true cancels, 30 fires once after 30 seconds. The interval stays
// zero, so nothing repeats, and a new setting replaces a pending one.
void SetTimer(int fd, uint32_t seconds, bool never) {
  itimerspec when{};
  when.it_value.tv_sec = seconds;
  if (seconds == 0 && !never) when.it_value.tv_nsec = 1;  // at once
  timerfd_settime(fd, 0, &when, nullptr);
}

}  // namespace

void WatchSession::HoldOff(uint32_t seconds) { SetTimer(timerFd_, seconds, false); }
void WatchSession::SetAlarm(Alarm alarm, uint32_t seconds) { SetTimer(alarmFds_[static_cast<int>(alarm)], seconds, false); }
void WatchSession::CancelAlarm(Alarm alarm) { SetTimer(alarmFds_[static_cast<int>(alarm)], 0, true); }

void WatchSession::OpenBuses() {
  std::string why;
  // OpenIdleSource may have opened the session bus already for the Mutter idle source; that
  // connection is then shared.
  if (!sessionBus_)
    sessionBus_ = OpenBus(BusKind::Session, &polls_, [this] { sessionBus_ = nullptr; Log("the session bus went away"); },
                        &why);
  if (sessionBus_) {
    service_ = std::make_unique<ScreenSaverService>();
    if (!service_->Open(sessionBus_, listener_, &why)) {
      Log(why);
      service_.reset();
    }
  } else {
    Log(why + "; no ScreenSaver service");
  }
  systemBus_ = OpenBus(BusKind::System, &polls_, [this] { systemBus_ = nullptr; Log("the system bus went away"); },
                       &why);
  if (!systemBus_ || !logind_.Open(systemBus_, listener_, &why)) Log(why + "; going on without logind");
}

// WAYLAND_DISPLAY decides first: when it is set, X11 is not tried even if DISPLAY is set too. On
// the Mutter path *why is filled even on success, so callers must go by the return value.
bool WatchSession::OpenIdleSource(std::string* why) {
  std::string wayland, mutter, x11;
  if (Set("WAYLAND_DISPLAY")) {
    idle_ = OpenWaylandIdle(&polls_, listener_, &wayland);
    if (idle_) return true;
    // GNOME's compositor offers neither protocol; its session bus does.
    sessionBus_ = OpenBus(BusKind::Session, &polls_, nullptr, &mutter);
    if (sessionBus_) idle_ = OpenMutterIdle(sessionBus_, listener_, &mutter);
    *why = wayland + ", and " + mutter;
    return idle_ != nullptr;
  }
  if (Set("DISPLAY")) {
    idle_ = OpenX11Idle(&polls_, listener_, &x11, &saverHost_);
    *why = x11;
    return idle_ != nullptr;
  }
  *why = "no graphical session: neither WAYLAND_DISPLAY nor DISPLAY is set";
  return false;
}

int WatchSession::Run() {
  // quit_ is looked at between passes, so a Quit from a callback takes effect after the remaining
  // turns of that pass. If the wait ends by itself, the status is still 0 unless Quit has set it.
  while (!quit_ && polls_.WaitOnce()) {
  }
  return status_;
}

void WatchSession::ArmIdle(uint32_t seconds) {
  if (idle_) idle_->Arm(seconds);
}

bool WatchSession::StartShow() {
  std::string why;
  if (show_.Start(showProgram_, showArguments_, [this](const ShowExit& exit) { listener_->OnShowEnded(exit); }, &why)) return true;
  Log(why);
  return false;
}

void WatchSession::StopShow() { show_.Stop(); }

// pivora --lock with a pipe as its descriptor 3, on which it says "locked".
bool WatchSession::StartLock() {
  int pipe[2];
  // Close-on-exec keeps the original pipe ends out of the child, which gets its copy as descriptor
  // 3. Non-blocking reads let ReadLockReport stop once the pipe is empty.
  if (pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    Log("cannot make the lock's report pipe");
    return false;
  }
  std::string why;
  const bool started = lock_.Start(showProgram_, {"--lock", "--lock-report=3"},
                                   [this](const ShowExit& exit) {
                                     // A lock that reports and exits quickly may have left its
                                     // line unread; reading it here puts OnLockUp ahead of
                                     // OnLockEnded.
                                     ReadLockReport();  // what it said before it went
                                     CloseLockReport();
                                     listener_->OnLockEnded(exit);
                                   },
                                   &why, pipe[1]);
  // The watcher must give up its write end, or read would not answer 0 after the child closes its
  // own.
  close(pipe[1]);
  if (!started) {
    close(pipe[0]);
    Log(why);
    return false;
  }
  CloseLockReport();
  lockReport_ = pipe[0];
  lockReportText_.clear();
  PollSet::Source source;
  source.fd = lockReport_;
  source.ready = [this](short) { ReadLockReport(); };
  lockReportId_ = polls_.Add(std::move(source));
  return true;
}

// Only the one line counts; anything else is no report.
void WatchSession::ReadLockReport() {
  if (lockReport_ < 0) return;
  char chunk[64];
  ssize_t n;
  // The text gathers across reads, so "lock" followed by "ed\n" still matches. Over 64 bytes it
  // cannot be the report, and reading stops.
  while ((n = read(lockReport_, chunk, sizeof chunk)) > 0) {
    lockReportText_.append(chunk, static_cast<size_t>(n));
    if (lockReportText_.size() > 64) break;
  }
  if (lockReportText_ == "locked\n") {
    // Replacing the text keeps OnLockUp from being called twice: later bytes are appended to
    // "told", which cannot match the line again.
    lockReportText_ = "told";
    listener_->OnLockUp();
  }
  if (n == 0 || lockReportText_.size() > 64) CloseLockReport();  // said all it will say
}

// May be called repeatedly; a closed report returns at once. The poll entry is removed along with
// the descriptor, so a later descriptor with the same number is not mistaken for the report.
void WatchSession::CloseLockReport() {
  if (lockReport_ < 0) return;
  polls_.Remove(lockReportId_);
  close(lockReport_);
  lockReport_ = -1;
  lockReportId_ = 0;
}

void WatchSession::ActiveChanged(bool active) {
  if (service_) service_->EmitActiveChanged(active);
}

uint64_t WatchSession::NowSeconds() {
  timespec now{};
  // The monotonic clock does not jump when the wall clock is set, so differences between two
  // readings are usable as durations, in whole seconds.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec);
}

void WatchSession::Log(const std::string& line) { std::fprintf(stderr, "pivora: %s\n", line.c_str()); }

// Records the request; Run sees it before its next wait.
void WatchSession::Quit(int status) {
  quit_ = true;
  status_ = status;
}
