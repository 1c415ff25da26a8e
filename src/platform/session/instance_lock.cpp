// The lock file of a show or a watcher: created 0600 in the runtime folder,
// never followed through a link, locked with flock and kept open (close on
// exec, so a show child started by the watcher takes its own).
#include "platform/session/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

std::string InstanceLockName(const char* kind, const char* waylandDisplay, const char* x11Display) {
  std::string display;
  if (waylandDisplay && *waylandDisplay) display = std::string("wayland-") + waylandDisplay;
  else if (x11Display && *x11Display) display = std::string("x11-") + x11Display;
  else return "";
  // WAYLAND_DISPLAY may be a path of its own; the lock stays in the folder.
  for (char& c : display) {
    if (c == '/') c = '_';
  }
  if (display.size() > 200) return "";
  return std::string("pivora-") + kind + "-" + display + ".lock";
}

InstanceLockResult TakeInstanceLock(const char* kind, std::string* path) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string name = InstanceLockName(kind, std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
  path->clear();
  if (!runtime || *runtime != '/' || name.empty()) return InstanceLockResult::Unavailable;
  *path = std::string(runtime) + "/" + name;
  const int fd = open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return InstanceLockResult::Unavailable;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLockResult::Held;  // fd kept open for the run
  const bool busy = errno == EWOULDBLOCK;
  close(fd);
  return busy ? InstanceLockResult::Busy : InstanceLockResult::Unavailable;
}
