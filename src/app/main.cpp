// The launcher: takes its own options off the arguments, starts the chosen
// host, runs the program entry with the rest as the command line, and stops
// the host again. A saver host starts us with a window option and no command
// line, and wants the show.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/launcher_options.h"
#include "app/saver_app.h"
#include "decode/decode.h"
#include "platform/backends/backends.h"
#include "platform/backends/host_signals.h"
#include "platform/backends/monitors.h"
#include "platform/backends/wayland/outputs.h"
#include "platform/system.h"
#include "settings/run_settings.h"
#include "shell/saver_shell.h"
#include "show/list/show_place.h"

namespace {

LauncherOptions options;

const char* Environment(const char* name) { return std::getenv(name); }

const Host& HostOf(BackendKind kind) {
  switch (kind) {
    case BackendKind::Sdl: return SdlHost();
    case BackendKind::X11: return X11Host();
    case BackendKind::Wayland: return WaylandHost();
    case BackendKind::Headless: break;
  }
  return HeadlessHost();
}

HostOptions HostOptionsOf(const LauncherOptions& options) {
  HostOptions host;
  host.depth = options.depth;
  host.width = options.width;
  host.height = options.height;
  host.framesDir = options.framesDir;
  host.quitAfter = options.quitAfter;
  host.fadeClockStep = options.fadeClockStep;
  host.x11Window = options.x11Window;
  host.x11Root = options.x11Window == 0;
  host.xdgShell = options.noLayerShell;
  return host;
}

// One show on the host, on all of its screen, on one monitor's area or on
// one Wayland output (slot: the output's "WxH+X+Y").
int RunOn(const RECT& area, uint32_t output, const std::string& slot) {
  const Host& host = HostOf(options.backend);
  HostOptions hostOptions = HostOptionsOf(options);
  hostOptions.area = area;
  hostOptions.waylandOutput = output;
  if (!host.start(hostOptions)) return 1;  // the host said why
  InstallHost(host);
  InstallHostSignals();
  // Each monitor runs its own show and keeps its own place.
  if (options.backend == BackendKind::X11) SetShowPlaceSlot(X11WindowPlace());
  else if (area.right > area.left) SetShowPlaceSlot(AreaName(area));
  else if (!slot.empty()) SetShowPlaceSlot(slot);
  const int status = PivoraMain(nullptr, nullptr, options.commandLine.c_str(), SW_SHOW);
  const int hostStatus = host.stop();
  const int ending = hostStatus != 0 ? hostStatus : status;
  // The show's place and settings are saved by now; a decode still running
  // inside a library must not keep the window up or the host waiting.
  if (AbandonedDecodes() > 0) EndProcessNow(ending);
  return ending;
}

int Run(const RECT& area) { return RunOn(area, 0, ""); }
int RunOnOutput(uint32_t output, const std::string& slot) { return RunOn(RECT{0, 0, 0, 0}, output, slot); }

// A Wayland session whose compositor does not answer leaves X11 (XWayland)
// to the sdl host.
void CheckWaylandChoice() {
  if (options.backend != BackendKind::Wayland || options.backendGiven || WaylandDisplayOpens()) return;
  options.backend = BackendKind::Sdl;
}

// A show on the desktop covers every monitor, one process each, so that no
// picture crosses a seam.
bool CoversMonitors() {
  if (RunModeFromCommandLine(options.commandLine.c_str()) != RunMode::Show) return false;
  // The root window itself (no saver host's window) spans every monitor.
  return options.backend == BackendKind::Sdl || (options.backend == BackendKind::X11 && options.x11Window == 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  if (!ParseLauncherOptions(argc, argv, &Environment, &options, &error)) {
    std::fprintf(stderr, "pivora: %s\n%s", error.c_str(), kLauncherUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kLauncherUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("pivora %s\n", kProgramVersion);
    return 0;
  }
  // Without a display only the headless backend can run; anything else
  // would wait for ever on a screen nobody sees.
  if (!options.displayFound && !(options.backendGiven && options.backend == BackendKind::Headless)) {
    std::fputs("pivora: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "--backend=headless runs without one\n",
               stderr);
    return 2;
  }
  if (options.freeMemory) SetFreeSpaceOverride(options.freeMemory);
  for (const auto& [key, value] : options.settings) SetRunSetting(key, value);
  if (options.backend == BackendKind::X11 && options.commandLine.empty()) options.commandLine = "/s";
  CheckWaylandChoice();
  if (options.backend == BackendKind::Wayland &&
      RunModeFromCommandLine(options.commandLine.c_str()) == RunMode::Show)
    return RunOnEachOutput(&RunOnOutput);
  if (CoversMonitors()) {
    const std::vector<RECT> monitors = DisplayMonitors();
    if (monitors.size() > 1) return RunOnEachMonitor(monitors, &Run);
  }
  return Run(RECT{0, 0, 0, 0});
}
