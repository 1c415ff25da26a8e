// The launcher's own options, taken off the front of the arguments; what
// remains, joined by spaces, is the program's command line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class BackendKind { Sdl, Headless, X11, Wayland, LockChild };

struct LauncherOptions {
  BackendKind backend = BackendKind::Headless;
  bool backendGiven = false;  // by an option, not guessed from the environment
  bool displayFound = false;  // DISPLAY or WAYLAND_DISPLAY is set
  bool noLayerShell = false;  // wayland: fullscreen toplevels only
  int depth = 24;
  int width = 1024;  // headless only
  int height = 768;
  std::string framesDir;  // headless: DIR/NNNN.png after each drawn picture
  int quitAfter = 0;      // headless: close after this many drawn pictures
  int fadeClockStep = 0;  // headless: the fade's clock moves this many ms per frame shown
  uint32_t freeMemory = 0;
  bool lock = false;     // lock the session (pivora-lock does it)
  int lockChannel = -1;  // lock-child: the lock's socket; the backend is LockChild
  int lockReport = -1;   // --lock: the descriptor told once locked (the watcher's)
  bool lockSecondsGiven = false;  // --watch: LockAfterMinutes in seconds, this run only
  std::string lockSeconds;
  bool help = false;
  bool version = false;
  // x11: the window to draw into; 0 means the root window.
  unsigned long x11Window = 0;
  // --watch: the resident idle watcher; --idle-seconds as given.
  bool watch = false;
  bool idleSecondsGiven = false;
  std::string idleSeconds;
  // The launcher options as given, but the watcher's own: its shows get them.
  std::vector<std::string> passOn;
  // Settings for this run only, as INI key and value; the file keeps its own.
  std::vector<std::pair<std::string, std::string>> settings;
  std::string commandLine;
};

// environment(name) answers a variable or null. On a wrong option, false
// with a one-line message in *error.
bool ParseLauncherOptions(int argc, const char* const* argv, const char* (*environment)(const char*),
                          LauncherOptions* options, std::string* error);

extern const char kLauncherUsage[];
extern const char kProgramVersion[];
