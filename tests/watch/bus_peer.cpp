// A stand-in on a bus for the watcher's tests, one mode per run:
//   bus_peer login1     the org.freedesktop.login1 calls the watcher uses:
//                       Manager.GetSession and BlockInhibited, a session
//                       with LockedHint, SetIdleHint, SetLockedHint, Lock and
//                       Unlock, PrepareForSleep and Inhibit; stdin lines
//                       drive it (lock, unlock, block, unblock, sleep, wake,
//                       ask-lock, ask-unlock); each SetIdleHint is printed as
//                       "idlehint 0|1", each SetLockedHint as "lockedhint
//                       0|1", each Inhibit as "inhibit WHAT WHO MODE" and its
//                       descriptor's last close as "released WHAT";
//   bus_peer own NAME   owns NAME until stdin closes (a desktop's service);
//   bus_peer mutter     GNOME's org.gnome.Mutter.IdleMonitor: each watch
//                       added is printed ("idlewatch MS", "activewatch"),
//                       stdin "idle" and "active" fire the latest of each.
// Prints "ready" once in place. It connects to the bus of
// DBUS_SESSION_BUS_ADDRESS, whichever bus the test names that way.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c1";
int lockedHint = 0;
std::string blockInhibited;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int GetSession(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "o", kSessionPath); }
int SetIdleHint(sd_bus_message* m, void*, sd_bus_error*) {
  int idle = 0;
  if (sd_bus_message_read(m, "b", &idle) < 0) return -EINVAL;
  Say("idlehint " + std::to_string(idle));
  return sd_bus_reply_method_return(m, "");
}
int SetLockedHint(sd_bus_message* m, void*, sd_bus_error*) {
  int locked = 0;
  if (sd_bus_message_read(m, "b", &locked) < 0) return -EINVAL;
  Say("lockedhint " + std::to_string(locked));
  lockedHint = locked;
  sd_bus_emit_properties_changed(sd_bus_message_get_bus(m), kSessionPath, "org.freedesktop.login1.Session", "LockedHint",
                                 nullptr);
  return sd_bus_reply_method_return(m, "");
}

// As logind does: the caller gets one end of a pipe, and the inhibitor lasts
// until every copy of it is closed.
struct Inhibitor {
  int fd;
  std::string what;
};
std::vector<Inhibitor> inhibitors;
int Inhibit(sd_bus_message* m, void*, sd_bus_error*) {
  const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
  if (sd_bus_message_read(m, "ssss", &what, &who, &why, &mode) < 0) return -EINVAL;
  int ends[2];
  if (pipe(ends) != 0) return -errno;
  Say(std::string("inhibit ") + what + " " + who + " " + mode);
  inhibitors.push_back({ends[0], what});
  const int r = sd_bus_reply_method_return(m, "h", ends[1]);
  close(ends[1]);
  return r;
}

int GetLockedHint(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "b", lockedHint);
}
int GetBlockInhibited(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "s", blockInhibited.c_str());
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetSession", "s", "o", &GetSession, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Inhibit", "ssss", "h", &Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("BlockInhibited", "s", &GetBlockInhibited, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_VTABLE_END};
const sd_bus_vtable kSession[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("SetIdleHint", "b", "", &SetIdleHint, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetLockedHint", "b", "", &SetLockedHint, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("LockedHint", "b", &GetLockedHint, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_SIGNAL("Lock", "", 0),
    SD_BUS_SIGNAL("Unlock", "", 0),
    SD_BUS_VTABLE_END};

uint32_t nextWatch = 1, idleWatch = 0, activeWatch = 0;
int AddIdleWatch(sd_bus_message* m, void*, sd_bus_error*) {
  uint64_t interval = 0;
  if (sd_bus_message_read(m, "t", &interval) < 0) return -EINVAL;
  idleWatch = nextWatch++;
  Say("idlewatch " + std::to_string(interval));
  return sd_bus_reply_method_return(m, "u", idleWatch);
}
int AddUserActiveWatch(sd_bus_message* m, void*, sd_bus_error*) {
  activeWatch = nextWatch++;
  Say("activewatch");
  return sd_bus_reply_method_return(m, "u", activeWatch);
}
int RemoveWatch(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }
int GetIdletime(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "t", uint64_t{0}); }
const sd_bus_vtable kIdleMonitor[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetIdletime", "", "t", &GetIdletime, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AddIdleWatch", "t", "u", &AddIdleWatch, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AddUserActiveWatch", "", "u", &AddUserActiveWatch, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RemoveWatch", "u", "", &RemoveWatch, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("WatchFired", "u", 0),
    SD_BUS_VTABLE_END};

void Command(sd_bus* bus, const std::string& line) {
  if (line == "idle" || line == "active") {
    sd_bus_emit_signal(bus, "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor", "WatchFired", "u",
                       line == "idle" ? idleWatch : activeWatch);
  }
  const char* manager = "org.freedesktop.login1.Manager";
  const char* session = "org.freedesktop.login1.Session";
  if (line == "lock" || line == "unlock") {
    lockedHint = line == "lock";
    sd_bus_emit_properties_changed(bus, kSessionPath, session, "LockedHint", nullptr);
  } else if (line == "block" || line == "unblock") {
    blockInhibited = line == "block" ? "shutdown:idle" : "shutdown";
    sd_bus_emit_properties_changed(bus, "/org/freedesktop/login1", manager, "BlockInhibited", nullptr);
  } else if (line == "sleep" || line == "wake") {
    sd_bus_emit_signal(bus, "/org/freedesktop/login1", manager, "PrepareForSleep", "b", line == "sleep");
  } else if (line == "ask-lock" || line == "ask-unlock") {
    sd_bus_emit_signal(bus, kSessionPath, session, line == "ask-lock" ? "Lock" : "Unlock", "");
  }
  Say("done " + line);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return 1;
  if (mode == "login1") {
    sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", kManager,
                             nullptr);
    sd_bus_add_object_vtable(bus, nullptr, kSessionPath, "org.freedesktop.login1.Session", kSession, nullptr);
    // The caller's own session, as logind names it too.
    sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1/session/auto", "org.freedesktop.login1.Session",
                             kSession, nullptr);
    if (sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) return 1;
  } else if (mode == "mutter") {
    sd_bus_add_object_vtable(bus, nullptr, "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
                             kIdleMonitor, nullptr);
    if (sd_bus_request_name(bus, "org.gnome.Mutter.IdleMonitor", 0) < 0) return 1;
  } else if (mode == "own" && argc > 2) {
    if (sd_bus_request_name(bus, argv[2], 0) < 0) return 1;
  } else {
    std::fprintf(stderr, "bus_peer: usage: bus_peer login1 | mutter | own NAME\n");
    return 2;
  }
  Say("ready");
  std::string pending;
  for (;;) {
    while (sd_bus_process(bus, nullptr) > 0) {
    }
    sd_bus_flush(bus);
    std::vector<pollfd> fds = {{0, POLLIN, 0}, {sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}};
    for (const Inhibitor& i : inhibitors) fds.push_back({i.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) return 1;
    for (size_t k = fds.size(); k-- > 2;) {
      if (!fds[k].revents) continue;
      Say("released " + inhibitors[k - 2].what);
      close(inhibitors[k - 2].fd);
      inhibitors.erase(inhibitors.begin() + static_cast<long>(k - 2));
    }
    if (!fds[0].revents) continue;
    char chunk[256];
    const ssize_t n = read(0, chunk, sizeof chunk);
    if (n <= 0) return 0;
    pending.append(chunk, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
      Command(bus, pending.substr(0, end));
  }
}
