#include "platform/lock/parent_report.h"

#include <fcntl.h>
#include <signal.h>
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

void ReportLocked(int fd) {
  // A parent gone away must not end the lock.
  signal(SIGPIPE, SIG_IGN);
  static const char kLine[] = "locked\n";
  ssize_t written;
  do {
    written = write(fd, kLine, sizeof kLine - 1);
  } while (written < 0 && errno == EINTR);
  close(fd);
}
