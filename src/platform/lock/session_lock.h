// The lock itself, over ext-session-lock-v1: one lock surface per output
// (those that come later get theirs at once), a plain colour until the
// output's picture child has sent a frame, the password field over it on a
// subsurface, and unlock_and_destroy only once PAM has said yes.
#pragma once

#include <string>

struct LockOptions {
  std::string pictureProgram;  // the show, run as each output's picture child; empty: none
  int reportFd = -1;           // told "locked" once the session is (parent_report.h)
};

// Exit statuses of the lock program.
enum LockStatus : int {
  kLockUnlocked = 0,
  kLockFailed = 1,     // no lock was taken, or the compositor went away
  kLockFinished = 2,   // the compositor ended the lock (another locker holds it)
  kLockNotOffered = 3, // no ext-session-lock-v1 here: the desktop's own locker was asked
};

int RunSessionLock(const LockOptions& options);
