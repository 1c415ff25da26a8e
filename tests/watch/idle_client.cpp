// A small client for the watcher's tests, one mode per run:
//   idle_client notify MS    prints "idled" and "resumed" as a second idle
//                            notification of MS milliseconds sees them;
//   idle_client inhibit      holds zwp_idle_inhibitor_v1 on a surface of its
//                            own, as a video player does, until stdin closes;
//   idle_client screensaver  holds org.freedesktop.ScreenSaver.Inhibit until
//                            it reads "uninhibit" (then gives it back) or
//                            stdin closes (then leaves the bus holding it).
// Each prints "ready" once in place.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
wl_compositor* compositor = nullptr;
ext_idle_notifier_v1* notifier = nullptr;
zwp_idle_inhibit_manager_v1* inhibitManager = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (!std::strcmp(interface, wl_seat_interface.name) && !seat)
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (!std::strcmp(interface, wl_compositor_interface.name))
    compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  else if (!std::strcmp(interface, ext_idle_notifier_v1_interface.name))
    notifier = static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  else if (!std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name))
    inhibitManager = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}
void OnIdled(void*, ext_idle_notification_v1*) { Say("idled"); }
void OnResumed(void*, ext_idle_notification_v1*) { Say("resumed"); }

// Dispatches the display until stdin ends (or says a line, answered).
std::string WaitForStdin(wl_display* display) {
  pollfd fds[2] = {{0, POLLIN, 0}, {display ? wl_display_get_fd(display) : -1, POLLIN, 0}};
  for (;;) {
    if (display) wl_display_flush(display);
    if (poll(fds, display ? 2 : 1, -1) < 0) return "";
    if (fds[0].revents) {
      char line[64] = {};
      const ssize_t n = read(0, line, sizeof line - 1);
      return n > 0 ? std::string(line, static_cast<size_t>(n)) : "";
    }
    if (fds[1].revents && wl_display_dispatch(display) < 0) return "";
  }
}

int ScreenSaver() {
  sd_bus* bus = nullptr;
  sd_bus_message* reply = nullptr;
  uint32_t cookie = 0;
  if (sd_bus_open_user(&bus) < 0 ||
      sd_bus_call_method(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                         "org.freedesktop.ScreenSaver", "Inhibit", nullptr, &reply, "ss", "idle_client", "a video") < 0 ||
      sd_bus_message_read(reply, "u", &cookie) < 0) {
    Say("no inhibit");
    return 1;
  }
  Say("ready");
  if (WaitForStdin(nullptr).rfind("uninhibit", 0) == 0) {
    sd_bus_call_method(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                       "org.freedesktop.ScreenSaver", "UnInhibit", nullptr, nullptr, "u", cookie);
    Say("uninhibited");
    WaitForStdin(nullptr);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "screensaver") return ScreenSaver();
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 1;
  static const wl_registry_listener registryListener = {&OnGlobal, &OnGlobalRemove};
  wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
  wl_display_roundtrip(display);
  if (mode == "notify" && argc > 2 && notifier && seat) {
    static const ext_idle_notification_v1_listener listener = {&OnIdled, &OnResumed};
    auto* notification = ext_idle_notifier_v1_get_idle_notification(notifier, std::atoi(argv[2]), seat);
    ext_idle_notification_v1_add_listener(notification, &listener, nullptr);
  } else if (mode == "inhibit" && compositor && inhibitManager) {
    // A surface without a role: sway counts its inhibitor as visible.
    zwp_idle_inhibit_manager_v1_create_inhibitor(inhibitManager, wl_compositor_create_surface(compositor));
  } else {
    std::fprintf(stderr, "idle_client: usage: idle_client notify MS | inhibit | screensaver (or the protocol is missing)\n");
    return 2;
  }
  wl_display_roundtrip(display);
  Say("ready");
  WaitForStdin(display);
  wl_display_disconnect(display);
  return 0;
}
