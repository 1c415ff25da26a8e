// The launcher: takes its own options off the arguments, starts the chosen
// host, runs the program entry with the rest as the command line, and stops
// the host again.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/launcher_options.h"
#include "app/saver_app.h"
#include "platform/backends/backends.h"
#include "platform/backends/host_signals.h"
#include "platform/system.h"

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
  host.x11Root = options.x11Root;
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
  if (options.freeMemory) SetFreeSpaceOverride(options.freeMemory);
  // Saver daemons start us in their window and want the show.
  if (options.backend == BackendKind::X11 && options.commandLine.empty()) options.commandLine = "/s";
  const Host& host = HostOf(options.backend);
  if (!host.start(HostOptionsOf(options))) return 1;
  InstallHost(host);
  InstallHostSignals();
  const int status = PivoraMain(nullptr, nullptr, options.commandLine.c_str(), SW_SHOW);
  const int hostStatus = host.stop();
  return hostStatus != 0 ? hostStatus : status;
}
