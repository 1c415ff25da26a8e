// X11's idle source: the MIT-SCREEN-SAVER extension's idle time, looked at
// when the armed time could first have passed and, once idle, each second
// for input (only while the user is away). Where xscreensaver or
// xsecurelock run, they start savers themselves and the watcher steps aside.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/session/idle_source.h"

namespace {

// Finds out by polling whether the user is idle, since the extension is asked for a figure and not
// for events. Connect opens the display, gives way to a running saver host and registers the
// connection; Arm sets the threshold and the time of the first look. Timeout turns nextLook_ into
// the length of the wait, and Turn does the look, tells the listener of a change and sets the next
// one. All these times are milliseconds of the monotonic clock, so a change of the date does not
// disturb them.
uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

// A process of ours named so (its comm), read from /proc.
bool ProgramRuns(const char* const* names) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  const uid_t me = getuid();
  while (dirent* entry = readdir(proc)) {
    // Process folders are the entries that begin with a digit from 1 to 9; the rest of /proc is
    // passed over.
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    char path[300], comm[32] = {};
    std::snprintf(path, sizeof path, "/proc/%s/comm", entry->d_name);
    FILE* file = std::fopen(path, "r");
    // A process may end between the listing and this open; it is then simply skipped.
    if (!file) continue;
    const bool read = std::fgets(comm, sizeof comm, file) != nullptr;
    std::fclose(file);
    if (!read) continue;
    comm[std::strcspn(comm, "\n")] = 0;
    std::snprintf(path, sizeof path, "/proc/%s", entry->d_name);
    for (const char* const* n = names; *n && !found; ++n) {
      // The folder of a process belongs to the user it runs as, so another user's saver on the
      // same machine does not count. The name is compared first, which keeps stat to the few that
      // match.
      struct stat info;
      found = std::strcmp(comm, *n) == 0 && stat(path, &info) == 0 && info.st_uid == me;
    }
    if (found) break;
  }
  closedir(proc);
  return found;
}

class X11Idle : public IdleSource {
 public:
  X11Idle(PollSet* polls, SessionListener* listener) : polls_(polls), listener_(listener) {}
  ~X11Idle() override;
  bool Connect(std::string* why, bool* saverHost);
  const char* Name() const override { return "MIT-SCREEN-SAVER"; }
  bool Arm(uint32_t seconds) override;

 private:
  uint64_t IdleMs();
  int Timeout();
  void Turn(short revents);

  PollSet* polls_;
  SessionListener* listener_;
  Display* display_ = nullptr;
  XScreenSaverInfo* info_ = nullptr;
  int pollId_ = 0;
  uint64_t armMs_ = 0;
  uint64_t armedAt_ = 0;
  bool idle_ = false;
  bool lost_ = false;  // Xlib would end the process on the dead connection
  uint64_t lastIdle_ = 0;
  uint64_t nextLook_ = 0;
};

}  // namespace

bool X11Idle::Connect(std::string* why, bool* saverHost) {
  display_ = XOpenDisplay(nullptr);
  if (!display_) {
    *why = "the X display does not answer";
    return false;
  }
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(display_, &event, &error)) {
    *why = "the X server lacks the MIT-SCREEN-SAVER extension";
    return false;
  }
  static const char* const kSaverHosts[] = {"xscreensaver", "xsecurelock", "xss-lock", nullptr};
  // True asks for the atom only if it exists already: None means that no client of this server has
  // ever named it.
  const Atom version = XInternAtom(display_, "_SCREENSAVER_VERSION", True);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  // The call also succeeds when the root window lacks the property, and then leaves type at None,
  // so both are tested.
  const bool xscreensaver = version != None &&
                            XGetWindowProperty(display_, DefaultRootWindow(display_), version, 0, 16, False,
                                               AnyPropertyType, &type, &format, &count, &after, &value) == Success &&
                            type != None;
  if (value) XFree(value);
  // The walk through /proc is made only when the property is not there. saverHost lets the caller
  // tell this refusal from a display that failed.
  if (xscreensaver || ProgramRuns(kSaverHosts)) {
    *saverHost = true;
    *why = "xscreensaver or xsecurelock starts savers in this session: the watcher is not needed "
           "(add pivora to that program's savers instead)";
    return false;
  }
  info_ = XScreenSaverAllocInfo();
  PollSet::Source source;
  source.fd = ConnectionNumber(display_);
  source.timeout = [this] { return Timeout(); };
  source.ready = [this](short revents) { Turn(revents); };
  pollId_ = polls_->Add(std::move(source));
  return true;
}

// The smaller of the server's idle time and the time since Arm, so idleness from before the arming
// does not count: 600 s without input, asked 1 s after Arm, gives 1000. A failed query gives 0,
// which reads as fresh input.
uint64_t X11Idle::IdleMs() {
  if (!XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_)) return 0;
  const uint64_t sinceArm = NowMs() - armedAt_;
  return info_->idle < sinceArm ? info_->idle : sinceArm;
}

// Milliseconds until the next look, 0 when it is due, and -1 for no deadline while nothing is
// armed.
int X11Idle::Timeout() {
  if (!armMs_) return -1;
  const uint64_t now = NowMs();
  return nextLook_ <= now ? 0 : static_cast<int>(nextLook_ - now);
}

void X11Idle::Turn(short revents) {
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
    polls_->Remove(pollId_);
    pollId_ = 0;
    // Set so that the destructor leaves out XCloseDisplay, which would talk to the dead
    // connection.
    lost_ = true;
    listener_->OnSessionGone("the X server went away");
    return;
  }
  // Events of the connection (none are asked for) are read and dropped.
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
  }
  // Traffic on the connection can wake this before the look is due; the server is not asked then.
  if (NowMs() < nextLook_) return;
  const uint64_t idle = IdleMs();
  // While nobody touches anything the figure only grows, so a drop below the last one means input.
  // With 305000 at one look and 400 at the next, the user came back 400 ms ago.
  if (!idle_ && idle >= armMs_) {
    idle_ = true;
    listener_->OnIdle();
  } else if (idle_ && idle < lastIdle_) {
    idle_ = false;
    listener_->OnResumed();
  }
  lastIdle_ = idle;
  // While the user is active, the next look falls where the threshold could first be met: armed
  // for 300000 with 120000 idle, it comes in 180000 ms. The inner choice keeps the unsigned
  // subtraction from wrapping when idle exceeds armMs_.
  nextLook_ = NowMs() + (idle_ ? 1000 : armMs_ - (idle < armMs_ ? idle : 0));
}

// Sends nothing to the server. The first look waits the full time because IdleMs cannot reach
// armMs_ any earlier.
bool X11Idle::Arm(uint32_t seconds) {
  armMs_ = static_cast<uint64_t>(seconds) * 1000u;
  armedAt_ = NowMs();
  idle_ = false;
  lastIdle_ = 0;
  nextLook_ = armedAt_ + armMs_;
  return true;
}

X11Idle::~X11Idle() {
  if (pollId_) polls_->Remove(pollId_);
  if (info_) XFree(info_);
  if (display_ && !lost_) XCloseDisplay(display_);
}

std::unique_ptr<IdleSource> OpenX11Idle(PollSet* polls, SessionListener* listener, std::string* why,
                                        bool* saverHost) {
  *saverHost = false;
  auto source = std::make_unique<X11Idle>(polls, listener);
  if (!source->Connect(why, saverHost)) return nullptr;
  return source;
}
