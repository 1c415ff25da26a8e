// The launcher: takes its own options off the arguments, starts the chosen
// host, runs the program entry with the rest as the command line, and stops
// the host again.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/launcher_options.h"
#include "app/saver_app.h"
#include "platform/backends/backends.h"
#include "platform/backends/host_signals.h"
#include "platform/backends/monitors.h"
#include "platform/system.h"
#include "shell/saver_shell.h"

namespace {

LauncherOptions options;

const char* Environment(const char* name) { return std::getenv(name); }

const Host& HostOf(BackendKind kind) {
  switch (kind) {
    case BackendKind::Sdl: return SdlHost();
    case BackendKind::X11: return X11Host();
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
  host.x11Window = options.x11Window;
  host.x11Root = options.x11Root;
  return host;
}

// One show on the host, on all of its screen or on one monitor's area.
int Run(const RECT& area) {
  const Host& host = HostOf(options.backend);
  HostOptions hostOptions = HostOptionsOf(options);
  hostOptions.area = area;
  if (!host.start(hostOptions)) return 1;
  InstallHost(host);
  InstallHostSignals();
  const int status = PivoraMain(nullptr, nullptr, options.commandLine.c_str(), SW_SHOW);
  const int hostStatus = host.stop();
  return hostStatus != 0 ? hostStatus : status;
}

// A show on the desktop covers every monitor, one process each, so that no
// picture crosses a seam.
bool CoversMonitors() {
  if (RunModeFromCommandLine(options.commandLine.c_str()) != RunMode::Show) return false;
  return options.backend == BackendKind::Sdl;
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
  if (options.freeMemory) SetFreeSpaceOverride(options.freeMemory);
  // Saver daemons start us in their window and want the show.
  if (options.backend == BackendKind::X11 && options.commandLine.empty()) options.commandLine = "/s";
  if (CoversMonitors()) {
    const std::vector<RECT> monitors = DisplayMonitors();
    if (monitors.size() > 1) return RunOnEachMonitor(monitors, &Run);
  }
  return Run(RECT{0, 0, 0, 0});
}
