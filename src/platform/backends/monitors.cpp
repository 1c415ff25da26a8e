// Monitor discovery through Xinerama and the small supervisor that keeps one
// show process per monitor.
#include "platform/backends/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

std::vector<pid_t> children;
volatile sig_atomic_t passedSignal = 0;

void OnSignal(int signal) { passedSignal = signal; }

void TellAll(int signal) {
  for (pid_t child : children)
    if (child > 0) kill(child, signal);
}

// Reaps one child; its slot is cleared. -1 when none is left.
int ReapOne(pid_t* reaped) {
  int status = 0;
  for (;;) {
    if (passedSignal) {
      TellAll(SIGTERM);
      passedSignal = 0;
    }
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid > 0) {
      for (pid_t& child : children)
        if (child == pid) child = 0;
      *reaped = pid;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (errno == ECHILD) return -1;
  }
}

}  // namespace

std::string AreaName(const RECT& area) {
  char text[64];
  std::snprintf(text, sizeof text, "%dx%d+%d+%d", static_cast<int>(area.right - area.left),
                static_cast<int>(area.bottom - area.top), static_cast<int>(area.left), static_cast<int>(area.top));
  return text;
}

std::vector<RECT> DisplayMonitors() {
  std::vector<RECT> monitors;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return monitors;
  int count = 0;
  if (XineramaIsActive(display)) {
    if (XineramaScreenInfo* heads = XineramaQueryScreens(display, &count)) {
      for (int i = 0; i < count; ++i)
        monitors.push_back(RECT{heads[i].x_org, heads[i].y_org, heads[i].x_org + heads[i].width,
                                heads[i].y_org + heads[i].height});
      XFree(heads);
    }
  }
  XCloseDisplay(display);
  return monitors;
}

int RunOnEachMonitor(const std::vector<RECT>& monitors, int (*run)(const RECT& area)) {
  struct sigaction action{};
  action.sa_handler = &OnSignal;
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
  std::fflush(nullptr);
  const pid_t supervisor = getpid();
  for (const RECT& area : monitors) {
    const pid_t pid = fork();
    if (pid == 0) {
      struct sigaction plain{};
      plain.sa_handler = SIG_DFL;
      for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(signal, &plain, nullptr);
      // A supervisor killed outright cannot pass anything on: the kernel
      // ends the show with it, at once (an orderly end takes tens of
      // milliseconds, mostly the place record's sync; the last one written
      // stays). One that died before the request took is seen by the
      // changed parent.
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != supervisor) _exit(1);
      const int status = run(area);
      std::fflush(nullptr);
      _exit(status);
    }
    if (pid < 0) std::perror("pivora: cannot start the show of a monitor");
    children.push_back(pid);
  }
  pid_t first = 0;
  const int status = ReapOne(&first);
  TellAll(SIGTERM);
  pid_t other = 0;
  while (ReapOne(&other) >= 0) {
  }
  children.clear();
  return status < 0 ? 1 : status;
}
