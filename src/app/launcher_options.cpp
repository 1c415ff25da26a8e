// Parsing of the launcher options: backend, display depth and size, frame
// capture, automatic close, free-memory override and the saver daemons'
// embedding options.
#include "app/launcher_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

const char kLauncherUsage[] =
    "usage: pivora [launcher options] [command line]\n"
    "  command line: /s shows the pictures, /c (or nothing) opens the settings\n"
    "  --backend=sdl|headless|x11  (default: sdl when a display exists)\n"
    "  --depth=1|4|8|16|24         display depth in bits (default 24)\n"
    "  --size=WxH                  headless screen size (default 1024x768)\n"
    "  --frames=DIR                headless: write DIR/NNNN.png after each picture\n"
    "  --quit-after=N              headless: close after N pictures\n"
    "  --free-memory=BYTES         answer for the free-memory figure\n"
    "  -root, -window-id ID        x11: draw into the root or the given window\n"
    "  --help                      this text\n";

namespace {

bool ParseNumber(const std::string& text, long min, long max, long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 0);
  if (errno != 0 || *end != 0 || value < min || value > max) return false;
  *out = value;
  return true;
}

bool ParseSize(const std::string& text, LauncherOptions* options) {
  const size_t x = text.find('x');
  long w = 0, h = 0;
  if (x == std::string::npos || !ParseNumber(text.substr(0, x), 1, 16384, &w) ||
      !ParseNumber(text.substr(x + 1), 1, 16384, &h))
    return false;
  options->width = static_cast<int>(w);
  options->height = static_cast<int>(h);
  return true;
}

bool ParseBackend(const std::string& text, LauncherOptions* options) {
  if (text == "sdl") options->backend = BackendKind::Sdl;
  else if (text == "headless") options->backend = BackendKind::Headless;
  else if (text == "x11") options->backend = BackendKind::X11;
  else return false;
  return true;
}

bool ParseDepth(const std::string& text, LauncherOptions* options) {
  long depth = 0;
  if (!ParseNumber(text, 1, 24, &depth)) return false;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24) return false;
  options->depth = static_cast<int>(depth);
  return true;
}

// One "--name=value" option; false when the name or value is wrong.
bool ParseValueOption(const std::string& name, const std::string& value, LauncherOptions* options) {
  long n = 0;
  if (name == "--backend") return ParseBackend(value, options);
  if (name == "--depth") return ParseDepth(value, options);
  if (name == "--size") return ParseSize(value, options);
  if (name == "--frames") {
    options->framesDir = value;
    return !value.empty();
  }
  if (name == "--quit-after") {
    if (!ParseNumber(value, 1, 1000000, &n)) return false;
    options->quitAfter = static_cast<int>(n);
    return true;
  }
  if (name == "--free-memory") {
    if (!ParseNumber(value, 1, 0xFFFFFFFFL, &n)) return false;
    options->freeMemory = static_cast<uint32_t>(n);
    return true;
  }
  return false;
}

bool ParseWindowId(const char* text, LauncherOptions* options) {
  char* end = nullptr;
  errno = 0;
  const unsigned long id = std::strtoul(text, &end, 0);
  if (errno != 0 || *end != 0 || end == text) return false;
  options->x11Window = id;
  return true;
}

}  // namespace

bool ParseLauncherOptions(int argc, const char* const* argv, const char* (*environment)(const char*),
                          LauncherOptions* options, std::string* error) {
  const char* display = environment("DISPLAY");
  const char* wayland = environment("WAYLAND_DISPLAY");
  const bool hasDisplay = (display && *display) || (wayland && *wayland);
  options->backend = hasDisplay ? BackendKind::Sdl : BackendKind::Headless;
  const char* saverWindow = environment("XSCREENSAVER_WINDOW");
  if (saverWindow && *saverWindow) {
    options->backend = BackendKind::X11;
    if (!ParseWindowId(saverWindow, options)) {
      *error = std::string("XSCREENSAVER_WINDOW is not a window id: ") + saverWindow;
      return false;
    }
  }
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      options->help = true;
    } else if (arg == "-root") {
      options->backend = BackendKind::X11;
      options->x11Root = true;
    } else if (arg == "-window-id") {
      if (i + 1 >= argc || !ParseWindowId(argv[i + 1], options)) {
        *error = "-window-id needs a window id";
        return false;
      }
      options->backend = BackendKind::X11;
      ++i;
    } else if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq == std::string::npos || !ParseValueOption(arg.substr(0, eq), arg.substr(eq + 1), options)) {
        *error = "wrong option: " + arg;
        return false;
      }
    } else {
      break;
    }
  }
  options->commandLine.clear();
  for (; i < argc; ++i) {
    if (!options->commandLine.empty()) options->commandLine += ' ';
    options->commandLine += argv[i];
  }
  return true;
}
