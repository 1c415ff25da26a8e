// One of a kind per session: a show or a watcher holds an advisory lock on a
// file in $XDG_RUNTIME_DIR named for its display, for as long as it runs. The
// kernel drops the lock with the last process holding it, so a crash never
// leaves a stale one behind.
#pragma once

#include <string>

enum class InstanceLockResult { Held, Busy, Unavailable };

// kind: "show" or "watch". Held: this process (and its forks) hold it until
// exit. Busy: another holds it. Unavailable: no runtime folder or no display
// to name the file after; the caller goes on alone. *path names the file.
InstanceLockResult TakeInstanceLock(const char* kind, std::string* path);

// The lock file's name for a display: "pivora-show-wayland-1.lock" or
// "pivora-watch-x11-:0.lock"; empty for a display name that could leave the
// folder.
std::string InstanceLockName(const char* kind, const char* waylandDisplay, const char* x11Display);
