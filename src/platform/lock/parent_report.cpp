#include "platform/lock/parent_report.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

bool TakeReportFd(const char* text, int* fd) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != 0 || n < 3 || n > 1023) return false;
  const int flags = fcntl(static_cast<int>(n), F_GETFD);
  if (flags < 0 || fcntl(static_cast<int>(n), F_SETFD, flags | FD_CLOEXEC) != 0) return false;
  *fd = static_cast<int>(n);
  return true;
}

namespace {

// Through systemd's busctl, so that the lock process links no bus library;
// not waited for (a grandchild): the hint is advice, the lock never waits
// on logind.
void SetLockedHint(bool locked) {
  const pid_t child = fork();
  if (child == 0) {
    if (fork() == 0) {
      const int devnull = open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2 && devnull >= 0; ++fd) dup2(devnull, fd);
      execlp("busctl", "busctl", "--system", "call", "org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
             "org.freedesktop.login1.Session", "SetLockedHint", "b", locked ? "true" : "false",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  if (child > 0)
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void ReportUnlocked(int fd) {
  if (fd < 0) SetLockedHint(false);
}

void ReportLocked(int fd) {
  if (fd < 0) {
    SetLockedHint(true);
    return;
  }
  // A parent gone away must not end the lock.
  signal(SIGPIPE, SIG_IGN);
  static const char kLine[] = "locked\n";
  ssize_t written;
  do {
    written = write(fd, kLine, sizeof kLine - 1);
  } while (written < 0 && errno == EINTR);
  close(fd);
}
