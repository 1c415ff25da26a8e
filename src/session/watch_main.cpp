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

int RunWatch(const WatchOptions& options) {
  uint32_t seconds = 0;
  std::string error;
  if (!IdleSecondsOf(options, &seconds, &error)) {
    std::fprintf(stderr, "pivora: %s\n", error.c_str());
    return 2;
  }
  if (seconds == 0) {
    std::fprintf(stderr, "pivora: the idle time is 0 (never): the watcher has nothing to do\n");
    return 0;
  }
  std::string lockPath;
  if (TakeInstanceLock("watch", &lockPath) == InstanceLockResult::Busy) {
    std::fprintf(stderr, "pivora: a watcher already runs in this session (%s)\n", lockPath.c_str());
    return 0;
  }
  WatchSession session(options.showProgram, options.showArguments);
  Watcher watcher(&session, seconds);
  if (!session.Open(&watcher, &error)) {
    std::fprintf(stderr, "pivora: %s%s\n", session.SaverHostRuns() ? "" : "no idle source: ", error.c_str());
    return session.SaverHostRuns() ? 0 : 2;
  }
  std::fprintf(stderr, "pivora: watching (%s): the show starts after %u s without input\n", session.IdleSourceName(),
               seconds);
  watcher.Start();
  return session.Run();
}
