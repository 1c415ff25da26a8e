/*
 * Reads the idle and lock times, takes the session's watcher lock, then ties a WatchSession to a
 * Watcher and runs the session's loop until it gives an exit status. The order matters: wrong
 * settings and a zero idle time end the run before the lock is tried, and the watcher starts only
 * once the session is open.
 */
#include "session/watch_main.h"

#include <cstdio>

#include "platform/session/instance_lock.h"
#include "platform/session/watch_session.h"
#include "session/idle_time.h"
#include "session/watcher.h"
#include "settings/settings.h"

namespace {

bool IdleSecondsOf(const WatchOptions& options, uint32_t* seconds, std::string* error) {
  if (options.idleSecondsGiven)
    return ParseIdleTime(options.idleSeconds, 1, "--idle-seconds", seconds, error);
  return ParseIdleTime(ReadStartAfterMinutes("Pivora"), 60, "StartAfterMinutes in Pivora.INI", seconds, error);
}

}  // namespace

// The time is settled first because the sleep default depends on it; when it is refused, onSleep
// stays untouched.
bool LockPolicyOf(const WatchOptions& options, LockPolicy* policy, std::string* error) {
  const bool ok = options.lockSecondsGiven
                      ? ParseIdleTime(options.lockSeconds, 1, "--lock-seconds", &policy->afterSeconds, error)
                      : ParseIdleTime(ReadSettingText("Pivora", "LockAfterMinutes",
                                                      std::to_string(kDefaultLockAfterMinutes).c_str()),
                                      60, "LockAfterMinutes in Pivora.INI", &policy->afterSeconds, error);
  if (!ok) return false;
  // Once a lock is configured, sleep locks too, unless the user said otherwise.
  const std::string onSleep = ReadSettingText("Pivora", "LockOnSleep", "");
  // "1" turns it on even with a lock time of 0, and "0" turns it off. Absent or other text follows
  // the time: 300 seconds gives true, 0 gives false.
  policy->onSleep = onSleep == "1" || (onSleep != "0" && policy->afterSeconds > 0);
  return true;
}

int RunWatch(const WatchOptions& options) {
  uint32_t seconds = 0;
  std::string error;
  LockPolicy lock;
  if (!IdleSecondsOf(options, &seconds, &error) || !LockPolicyOf(options, &lock, &error)) {
    std::fprintf(stderr, "pivora: %s\n", error.c_str());
    return 2;
  }
  if (seconds == 0) {
    std::fprintf(stderr, "pivora: the idle time is 0 (never): the watcher has nothing to do\n");
    return 0;
  }
  std::string lockPath;
  // Only Busy stops the run; with any other result the watcher carries on.
  if (TakeInstanceLock("watch", &lockPath) == InstanceLockResult::Busy) {
    std::fprintf(stderr, "pivora: a watcher already runs in this session (%s)\n", lockPath.c_str());
    return 0;
  }
  WatchSession session(options.showProgram, options.showArguments);
  // The watcher keeps using the session through this pointer, so the session is declared first and
  // destroyed last.
  Watcher watcher(&session, seconds, lock);
  if (!session.Open(&watcher, &error)) {
    std::fprintf(stderr, "pivora: %s%s\n", session.SaverHostRuns() ? "" : "no idle source: ", error.c_str());
    // A running saver host makes this a normal end with 0; otherwise the failure to open answers
    // 2.
    return session.SaverHostRuns() ? 0 : 2;
  }
  std::fprintf(stderr, "pivora: watching (%s): the show starts after %u s without input\n", session.IdleSourceName(),
               seconds);
  if (lock.afterSeconds > 0) std::fprintf(stderr, "pivora: the lock comes %u s after the show's start\n", lock.afterSeconds);
  if (lock.onSleep) std::fprintf(stderr, "pivora: logind's lock requests and sleep lock the session\n");
  watcher.Start();
  return session.Run();
}
