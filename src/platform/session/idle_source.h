// Where the watcher learns that the session is idle: the first source the
// session offers, in the order ext-idle-notify-v1, org_kde_kwin_idle (on the
// watcher's own Wayland connection), GNOME's IdleMonitor on the session bus,
// X11's MIT-SCREEN-SAVER. Each reports OnIdle and OnResumed to the listener,
// and OnSessionGone when what it listens to goes away.
#pragma once

#include <memory>
#include <string>

#include "platform/session/poll_set.h"
#include "platform/session/session_events.h"

struct sd_bus;

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  virtual const char* Name() const = 0;
  // Idle after this many seconds without input, counted from now; replaces
  // what was armed before.
  virtual bool Arm(uint32_t seconds) = 0;
};

// Each answers null with the reason in *why when its session lacks it.
std::unique_ptr<IdleSource> OpenWaylandIdle(PollSet* polls, SessionListener* listener, std::string* why);
std::unique_ptr<IdleSource> OpenMutterIdle(sd_bus* bus, SessionListener* listener, std::string* why);
// *saverHost: xscreensaver or xsecurelock runs, and starts savers itself.
std::unique_ptr<IdleSource> OpenX11Idle(PollSet* polls, SessionListener* listener, std::string* why,
                                        bool* saverHost);
