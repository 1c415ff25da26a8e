// GNOME's idle source: org.gnome.Mutter.IdleMonitor on the session bus. An
// idle watch fires each time the session has been idle for its interval; a
// user-active watch, added once idle, fires once at the next input.
#include <systemd/sd-bus.h>

#include <cstring>

#include "platform/session/idle_source.h"

namespace {

// Turns GNOME's idle monitor into OnIdle and OnResumed calls. Connect checks that the monitor
// answers and subscribes to its signals; Arm then registers the idle watch, and OnWatchFired
// matches a fired id against the two stored ones. Zero in either field means no watch. Adding and
// removing watches waits for the monitor's reply.
constexpr const char* kName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";

class MutterIdle : public IdleSource {
 public:
  MutterIdle(sd_bus* bus, SessionListener* listener) : bus_(bus), listener_(listener) {}
  ~MutterIdle() override;
  bool Connect(std::string* why);
  const char* Name() const override { return "org.gnome.Mutter.IdleMonitor"; }
  bool Arm(uint32_t seconds) override;
  static int OnWatchFired(sd_bus_message* m, void* data, sd_bus_error*);
  static int OnOwnerChanged(sd_bus_message* m, void* data, sd_bus_error*);

 private:
  bool AddWatch(const char* method, uint64_t* interval, uint32_t* id);
  void RemoveWatch(uint32_t* id);

  sd_bus* bus_;
  SessionListener* listener_;
  sd_bus_slot* fired_ = nullptr;
  sd_bus_slot* owner_ = nullptr;
  uint32_t idleWatch_ = 0;
  uint32_t activeWatch_ = 0;
};

}  // namespace

bool MutterIdle::AddWatch(const char* method, uint64_t* interval, uint32_t* id) {
  sd_bus_message* reply = nullptr;
  int r = interval ? sd_bus_call_method(bus_, kName, kPath, kInterface, method, nullptr, &reply, "t", *interval)
                   : sd_bus_call_method(bus_, kName, kPath, kInterface, method, nullptr, &reply, "");
  if (r >= 0) r = sd_bus_message_read(reply, "u", id);
  sd_bus_message_unref(reply);
  return r >= 0;
}

// The id is forgotten even when the call fails, so a late signal for it no longer matches.
void MutterIdle::RemoveWatch(uint32_t* id) {
  if (*id) sd_bus_call_method(bus_, kName, kPath, kInterface, "RemoveWatch", nullptr, nullptr, "u", *id);
  *id = 0;
}

bool MutterIdle::Connect(std::string* why) {
  uint64_t idle = 0;
  sd_bus_message* reply = nullptr;
  // Only a probe: the idle time is dropped, but a failed call shows that the monitor is not there.
  int r = sd_bus_call_method(bus_, kName, kPath, kInterface, "GetIdletime", nullptr, &reply, "");
  if (r >= 0) r = sd_bus_message_read(reply, "t", &idle);
  sd_bus_message_unref(reply);
  if (r < 0) {
    *why = "GNOME's org.gnome.Mutter.IdleMonitor is not on the session bus";
    return false;
  }
  sd_bus_match_signal(bus_, &fired_, kName, kPath, kInterface, "WatchFired", &OnWatchFired, this);
  sd_bus_match_signal(bus_, &owner_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "NameOwnerChanged", &OnOwnerChanged, this);
  return true;
}

bool MutterIdle::Arm(uint32_t seconds) {
  // Both old watches go first. Arming while idle thus also drops the pending OnResumed; the next
  // one follows only after a new OnIdle.
  RemoveWatch(&idleWatch_);
  RemoveWatch(&activeWatch_);
  // Widened before multiplying: 5,000,000 seconds are 5,000,000,000 ms, more than 32 bits hold.
  uint64_t interval = static_cast<uint64_t>(seconds) * 1000u;
  return AddWatch("AddIdleWatch", &interval, &idleWatch_);
}

int MutterIdle::OnWatchFired(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* self = static_cast<MutterIdle*>(data);
  uint32_t id = 0;
  if (sd_bus_message_read(m, "u", &id) < 0 || id == 0) return 0;
  // With idleWatch_ 7, signal 7 adds an active watch, say 8, and reports idle; signal 8 reports
  // the return and clears the field, so the next 7 adds a new one. The active watch is asked for
  // before OnIdle, so input during the listener's work is still noticed.
  if (id == self->idleWatch_) {
    // One user-active watch at a time; it fires once, at the next input.
    if (!self->activeWatch_) self->AddWatch("AddUserActiveWatch", nullptr, &self->activeWatch_);
    self->listener_->OnIdle();
  } else if (id == self->activeWatch_) {
    // Cleared before OnResumed, so a listener that arms again does not remove a spent watch.
    self->activeWatch_ = 0;  // a user-active watch fires once
    self->listener_->OnResumed();
  }
  return 0;
}

int MutterIdle::OnOwnerChanged(sd_bus_message* m, void* data, sd_bus_error*) {
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0) return 0;
  // The signal comes for other names on the bus too. An empty new owner means the monitor has
  // left; a handover to another owner is not reported.
  if (std::strcmp(name, kName) == 0 && (!after || !*after))
    static_cast<MutterIdle*>(data)->listener_->OnSessionGone("GNOME's IdleMonitor left the session bus");
  return 0;
}

MutterIdle::~MutterIdle() {
  // Ends both subscriptions, whose callbacks hold a raw pointer to this object.
  sd_bus_slot_unref(fired_);
  sd_bus_slot_unref(owner_);
}

std::unique_ptr<IdleSource> OpenMutterIdle(sd_bus* bus, SessionListener* listener, std::string* why) {
  auto source = std::make_unique<MutterIdle>(bus, listener);
  if (!source->Connect(why)) return nullptr;
  return source;
}
