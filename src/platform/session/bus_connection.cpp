// sd-bus tells what it waits for and until when; each turn processes all it
// has read, so no message waits for the next wake-up.
#include "platform/session/bus_connection.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cstring>
#include <map>

namespace {

// Ties sd-bus connections to a poll set: the source made in OpenBus passes on the descriptor, the
// wanted events and the deadline, sends queued output before a wait and processes input when
// woken. The attached map remembers each connection's poll set and source id, so that both a lost
// bus and CloseBus can take the source out.
struct Attached {
  PollSet* polls;
  int id;
};
std::map<sd_bus*, Attached> attached;

uint64_t NowMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

int TimeoutOf(sd_bus* bus) {
  uint64_t until = 0;
  if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
  const uint64_t now = NowMicroseconds();
  if (until <= now) return 0;
  // Rounded up: 1500 microseconds left give 2 ms, and 1 gives 1 rather than a zero wait that would
  // spin until the deadline.
  const uint64_t ms = (until - now + 999) / 1000;
  return ms > 60000 ? 60000 : static_cast<int>(ms);
}

}  // namespace

sd_bus* OpenBus(BusKind kind, PollSet* polls, std::function<void()> lost, std::string* why) {
  sd_bus* bus = nullptr;
  const int r = kind == BusKind::Session ? sd_bus_open_user(&bus) : sd_bus_open_system(&bus);
  const char* name = kind == BusKind::Session ? "session bus" : "system bus";
  if (r < 0) {
    *why = std::string("cannot reach the ") + name + ": " + std::strerror(-r);
    return nullptr;
  }
  PollSet::Source source;
  source.fd = sd_bus_get_fd(bus);
  source.events = [bus] { return static_cast<short>(sd_bus_get_events(bus)); };
  source.timeout = [bus] { return TimeoutOf(bus); };
  source.beforeWait = [bus] { sd_bus_flush(bus); };
  source.ready = [bus, polls, lost](short) {
    int r = 0;
    while ((r = sd_bus_process(bus, nullptr)) > 0) {
    }
    if (r < 0 || !sd_bus_is_open(bus)) {
      // The source goes before lost is called, so lost runs once; the connection itself still
      // needs CloseBus.
      polls->Remove(attached[bus].id);
      attached.erase(bus);
      if (lost) lost();
    }
  };
  attached[bus] = {polls, polls->Add(std::move(source))};
  return bus;
}

void CloseBus(sd_bus* bus) {
  if (!bus) return;
  // After a loss the entry is already gone and only the connection is left to release.
  if (const auto it = attached.find(bus); it != attached.end()) {
    it->second.polls->Remove(it->second.id);
    attached.erase(it);
  }
  sd_bus_flush_close_unref(bus);
}
