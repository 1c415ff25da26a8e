// The launcher: takes its own options off the arguments, starts the chosen
// host, runs the program entry with the rest as the command line, and stops
// the host again. A saver host starts us with a window option and no command
// line, and wants the show.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/launcher_options.h"
#include "app/saver_app.h"
#include "platform/backends/backends.h"
#include "platform/system.h"
#include "settings/run_settings.h"
#include "show/show_place.h"

namespace {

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
  host.x11Root = options.x11Window == 0;
  return host;
}

}  // namespace

int main(int argc, char** argv) {
  LauncherOptions options;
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
  if (options.freeMemory) SetFreeSpaceOverride(options.freeMemory);
  for (const auto& [key, value] : options.settings) SetRunSetting(key, value);
  if (options.backend == BackendKind::X11 && options.commandLine.empty()) options.commandLine = "/s";
  const Host& host = HostOf(options.backend);
  if (!host.start(HostOptionsOf(options))) return 1;
  InstallHost(host);
  // Each monitor of a saver host runs its own show and keeps its own place.
  if (options.backend == BackendKind::X11) SetShowPlaceSlot(X11WindowPlace());
  const int status = PivoraMain(nullptr, nullptr, options.commandLine.c_str(), SW_SHOW);
  const int hostStatus = host.stop();
  return hostStatus != 0 ? hostStatus : status;
}
