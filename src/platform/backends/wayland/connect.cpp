// The connection to the compositor, and when it cannot be made, why: the
// runtime folder unset, no socket where WAYLAND_DISPLAY points, or the
// socket refusing us, so that a message can name the cause.
#include <sys/stat.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backends/wayland/outputs.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Where libwayland looks for the socket, and what stands in its way.
std::string CauseOf(int connectError) {
  if (!Variable("WAYLAND_SOCKET").empty()) return std::string("WAYLAND_SOCKET: ") + std::strerror(connectError);
  const std::string name = Variable("WAYLAND_DISPLAY").empty() ? "wayland-0" : Variable("WAYLAND_DISPLAY");
  const std::string runtime = Variable("XDG_RUNTIME_DIR");
  if (name[0] != '/' && runtime.empty()) return "XDG_RUNTIME_DIR is not set, so the socket " + name + " has no folder";
  const std::string path = name[0] == '/' ? name : runtime + "/" + name;
  struct stat status{};
  if (stat(path.c_str(), &status) != 0)
    return errno == ENOENT ? "no socket at " + path : path + ": " + std::strerror(errno);
  if (!S_ISSOCK(status.st_mode)) return path + " is not a socket";
  return "the socket " + path + " does not answer (" + std::strerror(connectError) + ")";
}

}  // namespace

wl_display* ConnectWayland(std::string* cause) {
  errno = 0;
  wl_display* display = wl_display_connect(nullptr);
  if (!display && cause) *cause = CauseOf(errno != 0 ? errno : ECONNREFUSED);
  return display;
}

bool WaylandDisplayOpens(std::string* cause) {
  wl_display* display = ConnectWayland(cause);
  if (!display) return false;
  wl_display_disconnect(display);
  return true;
}
