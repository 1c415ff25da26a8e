// The launcher: takes its own options off the arguments, starts the chosen
// backend and display, runs the program entry with the rest as the command
// line, and on the headless backend captures frames or closes after N.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backends/backends.h"
#include "platform/gdi/display.h"
#include "platform/system.h"
#include "shell/app/saver_app.h"
#include "shell/launcher_options.h"

namespace {

LauncherOptions options;
int presentsSeen = 0;
int picturesDrawn = 0;

const char* Environment(const char* name) { return std::getenv(name); }

// After a tick that presented the screen: one more picture drawn.
void AfterShowTick() {
  const int presents = HeadlessPresentCount();
  if (presents == presentsSeen) return;
  presentsSeen = presents;
  ++picturesDrawn;
  if (!options.framesDir.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.png", picturesDrawn);
    const std::string path = options.framesDir + name;
    if (!WriteDisplayPng(path.c_str())) std::fprintf(stderr, "pivora: cannot write %s\n", path.c_str());
  }
  if (options.quitAfter > 0 && picturesDrawn == options.quitAfter && gApplication && gApplication->MainWindow)
    PostMessage(gApplication->MainWindow->HWindow, WM_CLOSE, 0, 0);
}

bool StartBackend() {
  switch (options.backend) {
    case BackendKind::Sdl:
      if (!StartSdlBackend(options.depth)) return false;
      InstallBackend(SdlBackend());
      return true;
    case BackendKind::X11:
      if (!StartX11Backend(options.x11Window, options.x11Root, options.depth)) return false;
      InstallBackend(X11Backend());
      if (options.commandLine.empty()) options.commandLine = "/s";  // saver daemons want the show
      return true;
    case BackendKind::Headless:
      ConfigureDisplay(options.width, options.height, options.depth);
      InstallBackend(HeadlessBackend());
      SetShowTickObserver(&AfterShowTick);
      return true;
  }
  return false;
}

void StopBackend() {
  if (options.backend == BackendKind::Sdl) StopSdlBackend();
  if (options.backend == BackendKind::X11) StopX11Backend();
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
  if (!StartBackend()) return 1;
  const int status = PivoraMain(nullptr, nullptr, options.commandLine.c_str(), SW_SHOW);
  StopBackend();
  return status;
}
