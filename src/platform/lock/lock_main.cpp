// pivora-lock: the small process that holds the session lock. It keeps the
// Wayland connection, the lock surfaces, the password field and PAM, and
// decodes no picture: the pictures come from a child per output.
//   pivora-lock [--picture-program=PATH] [--report-fd=N]
// Exit status: 0 unlocked, 1 no lock taken (or the compositor went away),
// 2 the compositor ended the lock, 3 no ext-session-lock-v1 here.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/lock/pam_check.h"
#include "platform/lock/parent_report.h"
#include "platform/lock/secret_memory.h"
#include "platform/lock/session_lock.h"

#ifndef PIVORA_PROGRAM
#define PIVORA_PROGRAM "/usr/bin/pivora"
#endif

namespace {

constexpr char kUsage[] =
    "usage: pivora-lock [--picture-program=PATH] [--report-fd=N]\n"
    "  locks the Wayland session (ext-session-lock-v1) until the user's password is given;\n"
    "  PATH is the show that draws the pictures (default: pivora beside this program, else "
    PIVORA_PROGRAM ");\n"
    "  N is an inherited descriptor that is told \"locked\" once the session is\n";

bool Executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// The show: the one beside this program (a build tree), else the installed one.
std::string DefaultPictureProgram() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string dir(self, static_cast<size_t>(n));
    dir.erase(dir.find_last_of('/') + 1);
    if (Executable(dir + "pivora")) return dir + "pivora";
  }
  return Executable(PIVORA_PROGRAM) ? PIVORA_PROGRAM : "";
}

}  // namespace

int main(int argc, char** argv) {
  KeepOutOfCoreDumps();
  LockOptions options;
  bool programGiven = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--picture-program=", 18) == 0) {
      options.pictureProgram = arg + 18;
      programGiven = true;
    } else if (std::strncmp(arg, "--report-fd=", 12) == 0) {
      if (!TakeReportFd(arg + 12, &options.reportFd)) {
        std::fprintf(stderr, "pivora-lock: %s names no open descriptor from 3 to 1023\n", arg);
        return kLockFailed;
      }
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "pivora-lock: unknown option %s\n%s", arg, kUsage);
      return kLockFailed;
    }
  }
  if (!programGiven) options.pictureProgram = DefaultPictureProgram();
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  if (!wayland || !*wayland) {
    if (x11 && *x11) {
      std::fputs("pivora-lock: this is an X11 session: locking stays with xscreensaver or xsecurelock, "
                 "which show Pivora while locked\n",
                 stderr);
      return kLockNotOffered;
    }
    std::fputs("pivora-lock: no Wayland session (WAYLAND_DISPLAY is not set)\n", stderr);
    return kLockFailed;
  }
  // Never lock a session that cannot be unlocked.
  const std::string missing = MissingPamServiceFile();
  if (!missing.empty()) {
    std::fprintf(stderr, "pivora-lock: not locking: the PAM service file %s is missing\n", missing.c_str());
    return kLockFailed;
  }
  return RunSessionLock(options);
}
