// org.freedesktop.ScreenSaver on the session bus, at /org/freedesktop/ScreenSaver
// and /ScreenSaver, for sessions whose desktop does not offer it (sway,
// Hyprland, labwc): browsers and players call Inhibit while they play. Where
// another owns the name, the watcher leaves it alone.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/session/session_events.h"

struct sd_bus;
struct sd_bus_slot;
struct sd_bus_track;

class ScreenSaverService {
 public:
  ~ScreenSaverService();
  // false with the reason in *why when the name is taken or the bus refuses.
  bool Open(sd_bus* bus, SessionListener* listener, std::string* why);
  void EmitActiveChanged(bool active);

  // sd-bus's callbacks, in the .cpp.
  friend struct ServiceCalls;

 private:
  struct Holder {
    ScreenSaverService* service;
    std::string sender;
    sd_bus_track* track = nullptr;
  };
  bool Track(struct sd_bus_message* m, const std::string& sender);
  void Untrack(const std::string& sender);

  sd_bus* bus_ = nullptr;
  SessionListener* listener_ = nullptr;
  sd_bus_slot* slots_[2] = {nullptr, nullptr};
  bool named_ = false;
  std::map<std::string, std::unique_ptr<Holder>> holders_;
};
