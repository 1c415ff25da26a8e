/*
 * Finds the lock executable, builds its command line and replaces the running process image with
 * it, so control returns only on failure, with exit status 1.
 */
#include "platform/lock_program.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef PIVORA_LOCK_PROGRAM
#define PIVORA_LOCK_PROGRAM "/usr/libexec/pivora/pivora-lock"
#endif

int ExecLockProgram(int reportFd) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fputs("pivora: cannot tell where this program is, to start the lock\n", stderr);
    return 1;
  }
  // readlink adds no terminating zero, so n gives the length.
  const std::string program(self, static_cast<size_t>(n));
  std::string lock = program.substr(0, program.find_last_of('/') + 1) + "pivora-lock";
  if (access(lock.c_str(), X_OK) != 0) lock = PIVORA_LOCK_PROGRAM;
  const std::string picture = "--picture-program=" + program;
  const std::string report = "--report-fd=" + std::to_string(reportFd);
  // A negative reportFd puts the first null in the option's place, so argv ends after the picture
  // option.
  const char* argv[] = {lock.c_str(), picture.c_str(), reportFd >= 0 ? report.c_str() : nullptr, nullptr};
  execv(lock.c_str(), const_cast<char* const*>(argv));
  std::fprintf(stderr, "pivora: cannot start the lock %s: %s\n", lock.c_str(), std::strerror(errno));
  return 1;
}
