// `pivora --watch`: the resident process that starts the show when the
// session has been idle long enough, and waits again when it ends.
#pragma once

#include <string>
#include <vector>

struct WatchOptions {
  bool idleSecondsGiven = false;  // else StartAfterMinutes
  std::string idleSeconds;        // --idle-seconds as given
  bool lockSecondsGiven = false;  // else LockAfterMinutes
  std::string lockSeconds;        // --lock-seconds as given
  std::string showProgram;                  // the show's program (pivora)
  std::vector<std::string> showArguments;  // after its path, "/s" last
};

// The lock's times from --lock-seconds or LockAfterMinutes, and LockOnSleep
// (absent or neither 0 nor 1: on once a lock time is set). false with the
// one-line reason for a wrong time.
struct LockPolicy;
bool LockPolicyOf(const WatchOptions& options, LockPolicy* policy, std::string* error);

// Answers the exit status: 0 when ended by a signal, when another watcher
// runs, when the idle time is 0 (never) or a saver host (xscreensaver)
// starts savers itself; 1 when the session went away;
// 2 for a wrong idle or lock time or a session without an idle source.
int RunWatch(const WatchOptions& options);
