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
#include "platform/session/instance_lock.h"
#include "platform/session/own_program.h"
#include "platform/lock_program.h"
#include "platform/system.h"
#include "session/watch_main.h"
#include "settings/run_settings.h"
#include "settings/settings.h"
#include "shell/saver_shell.h"
#include "show/list/show_place.h"

namespace {

LauncherOptions options;
// Why the Wayland host was left for X11, for the message should X11 fail too.
std::string waylandCause;

const char* Environment(const char* name) { return std::getenv(name); }

const Host& HostOf(BackendKind kind) {
  switch (kind) {
    case BackendKind::Sdl: return SdlHost();
    case BackendKind::X11: return X11Host();
    case BackendKind::Wayland: return WaylandHost();
    case BackendKind::LockChild: return LockChildHost();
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
  host.lockChannel = options.lockChannel;
  return host;
}

// One show on the host, on all of its screen, on one monitor's area or on
// one Wayland output (slot: the output's "WxH+X+Y").
int RunOn(const RECT& area, uint32_t output, const std::string& slot) {
  const Host& host = HostOf(options.backend);
  HostOptions hostOptions = HostOptionsOf(options);
  hostOptions.area = area;
  hostOptions.waylandOutput = output;
  if (!host.start(hostOptions)) {  // the host said why
    if (!waylandCause.empty())
      std::fprintf(stderr, "pivora: no display opened: neither Wayland (%s) nor X11 (DISPLAY=%s)\n",
                   waylandCause.c_str(), Environment("DISPLAY"));
    return 1;
  }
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

// A Wayland session whose compositor does not answer says why, and leaves
// X11 (XWayland) to the sdl host only where DISPLAY names one. False when
// neither is there.
bool CheckWaylandChoice() {
  if (options.backend != BackendKind::Wayland || options.backendGiven || WaylandDisplayOpens(&waylandCause))
    return true;
  const char* display = Environment("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "pivora: cannot connect to the Wayland compositor: %s; DISPLAY is not set, so there is "
                 "no X11 display to fall back to\n", waylandCause.c_str());
    return false;
  }
  std::fprintf(stderr, "pivora: cannot connect to the Wayland compositor: %s; trying X11 (DISPLAY=%s)\n",
               waylandCause.c_str(), display);
  options.backend = BackendKind::Sdl;
  return true;
}

// A show on the desktop covers every monitor, one process each, so that no
// picture crosses a seam.
bool CoversMonitors() {
  if (RunModeFromCommandLine(options.commandLine.c_str()) != RunMode::Show) return false;
  // The root window itself (no saver host's window) spans every monitor.
  return options.backend == BackendKind::Sdl || (options.backend == BackendKind::X11 && options.x11Window == 0);
}

// The watcher: its shows get the launcher options given to it. It runs as
// pivora-watch where that is installed beside us (a smaller process for the
// whole session), else in this process.
int Watch() {
  if (!options.commandLine.empty()) {
    std::fprintf(stderr, "pivora: --watch takes no command line, not \"%s\"\n", options.commandLine.c_str());
    return 2;
  }
  const std::string self = OwnProgramPath();
  if (const std::string program = WatchProgramPath(); !program.empty()) {
    // argv[0] is ours, so the process still reads as "pivora --watch".
    std::vector<std::string> arguments = {self, "--watch", options.idleSecondsGiven ? options.idleSeconds : "-",
                                          options.lockSecondsGiven ? options.lockSeconds : "-"};
    arguments.insert(arguments.end(), options.passOn.begin(), options.passOn.end());
    arguments.push_back("/s");
    ExecProgram(program, arguments);
  }
  WatchOptions watch;
  watch.idleSecondsGiven = options.idleSecondsGiven;
  watch.idleSeconds = options.idleSeconds;
  watch.lockSecondsGiven = options.lockSecondsGiven;
  watch.lockSeconds = options.lockSeconds;
  watch.showArguments = options.passOn;
  watch.showArguments.push_back("/s");
  return RunWatch(watch);
}

// One show on the desktop per session: a second one (by hand, by an idle
// daemon or by the watcher) leaves the first alone. Saver hosts run one per
// window of theirs, and the headless host has no session.
bool AnotherShowRuns() {
  if (RunModeFromCommandLine(options.commandLine.c_str()) != RunMode::Show) return false;
  if (options.backend != BackendKind::Wayland && options.backend != BackendKind::Sdl) return false;
  std::string path;
  if (TakeInstanceLock("show", &path) != InstanceLockResult::Busy) return false;
  std::fprintf(stderr, "pivora: a show already runs in this session (%s)\n", path.c_str());
  return true;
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
  if (options.watch) return Watch();
  if (options.lock) return ExecLockProgram(options.lockReport);
  // Without a display only the headless backend and the lock's picture
  // child can run; anything else would wait for ever on a screen nobody sees.
  const bool offscreen = options.backend == BackendKind::Headless || options.backend == BackendKind::LockChild;
  if (!options.displayFound && !(options.backendGiven && offscreen)) {
    std::fputs("pivora: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "--backend=headless runs without one\n",
               stderr);
    return 2;
  }
  if (options.freeMemory) SetFreeSpaceOverride(options.freeMemory);
  for (const auto& [key, value] : options.settings) SetRunSetting(key, value);
  // The lock shows the time unless the user chose otherwise.
  if (options.backend == BackendKind::LockChild && !SettingGiven("Pivora", "Clock")) SetRunSetting("Clock", "1");
  if (options.backend == BackendKind::X11 && options.commandLine.empty()) options.commandLine = "/s";
  if (!CheckWaylandChoice()) return 1;
  if (AnotherShowRuns()) return 0;
  if (options.backend == BackendKind::Wayland &&
      RunModeFromCommandLine(options.commandLine.c_str()) == RunMode::Show)
    return RunOnEachOutput(&RunOnOutput);
  if (CoversMonitors()) {
    const std::vector<RECT> monitors = DisplayMonitors();
    if (monitors.size() > 1) return RunOnEachMonitor(monitors, &Run);
  }
  return Run(RECT{0, 0, 0, 0});
}
