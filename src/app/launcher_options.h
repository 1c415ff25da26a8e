// The launcher's own options, taken off the front of the arguments; what
// remains, joined by spaces, is the program's command line.
#pragma once

#include <cstdint>
#include <string>

enum class BackendKind { Sdl, Headless, X11 };

struct LauncherOptions {
  BackendKind backend = BackendKind::Headless;
  int depth = 24;
  int width = 1024;  // headless only
  int height = 768;
  std::string framesDir;  // headless: DIR/NNNN.png after each drawn picture
  int quitAfter = 0;      // headless: close after this many drawn pictures
  uint32_t freeMemory = 0;
  bool help = false;
  unsigned long x11Window = 0;  // x11: the window to draw into
  bool x11Root = false;         // x11: draw into the root window
  std::string commandLine;
};

// environment(name) answers a variable or null. On a wrong option, false
// with a one-line message in *error.
bool ParseLauncherOptions(int argc, const char* const* argv, const char* (*environment)(const char*),
                          LauncherOptions* options, std::string* error);

extern const char kLauncherUsage[];
