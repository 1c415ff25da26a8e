// GNOME Shell's Activities overview, closed when a show starts there:
// otherwise a show started right after login (the overview is open then) is
// a thumbnail inside it, and the keys go to its search. The shell's
// OverviewActive property on the session bus, through GIO.
#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/backends/wayland/host.h"

namespace {

// GIO would start a bus of its own (dbus-launch) where the session has none.
bool SessionBusThere() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat status{};
  return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

void CloseShellOverview() {
  if (!SessionBusThere()) return;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return;
  }
  // No shell on the bus (another desktop) answers at once with an error.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", "org.gnome.Shell", "OverviewActive", g_variant_new_boolean(FALSE)), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
  if (reply) g_variant_unref(reply);
  g_clear_error(&error);
  g_object_unref(bus);
}
