// The buses are optional: without a session bus there is no ScreenSaver
// service, without logind no lock hint; the idle source is not.
#include "platform/session/watch_session.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/session/bus_connection.h"

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

WatchSession::WatchSession(std::string showProgram, std::vector<std::string> showArguments)
    : showProgram_(std::move(showProgram)), showArguments_(std::move(showArguments)) {}

WatchSession::~WatchSession() {
  idle_.reset();
  service_.reset();
  CloseBus(sessionBus_);
  CloseBus(systemBus_);
  if (signalFd_ >= 0) close(signalFd_);
  if (timerFd_ >= 0) close(timerFd_);
}

bool WatchSession::Open(SessionListener* listener, std::string* why) {
  listener_ = listener;
  if (!WatchSignals() || !WatchHoldOff()) {
    *why = "cannot watch the ending signals or make a timer";
    return false;
  }
  // The idle source first: a session without one gets one line, not the
  // buses' too.
  if (!OpenIdleSource(why)) return false;
  OpenBuses();
  return true;
}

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
  source.ready = [this](short) {
    signalfd_siginfo info;
    while (read(signalFd_, &info, sizeof info) == sizeof info) listener_->OnTerminate();
  };
  polls_.Add(std::move(source));
  return true;
}

bool WatchSession::WatchHoldOff() {
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (timerFd_ < 0) return false;
  PollSet::Source source;
  source.fd = timerFd_;
  source.ready = [this](short) {
    uint64_t expirations = 0;
    if (read(timerFd_, &expirations, sizeof expirations) == sizeof expirations) listener_->OnHoldOffEnded();
  };
  polls_.Add(std::move(source));
  return true;
}

void WatchSession::HoldOff(uint32_t seconds) {
  itimerspec when{};
  when.it_value.tv_sec = seconds;
  if (seconds == 0) when.it_value.tv_nsec = 1;  // at once, not never
  timerfd_settime(timerFd_, 0, &when, nullptr);
}

void WatchSession::OpenBuses() {
  std::string why;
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

void WatchSession::ActiveChanged(bool active) {
  if (service_) service_->EmitActiveChanged(active);
}

uint64_t WatchSession::NowSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec);
}

void WatchSession::Log(const std::string& line) { std::fprintf(stderr, "pivora: %s\n", line.c_str()); }

void WatchSession::Quit(int status) {
  quit_ = true;
  status_ = status;
}
