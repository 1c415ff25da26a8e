// Parsing of the launcher options: backend, display depth and size, frame
// capture, automatic close, free-memory override, the saver hosts' window
// options and the settings a host may give for one run.
#include "app/launcher_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef PIVORA_VERSION
#define PIVORA_VERSION "unknown"
#endif

const char kProgramVersion[] = PIVORA_VERSION;

const char kLauncherUsage[] =
    "usage: pivora [launcher options] [command line]\n"
    "  command line: /s shows the pictures, /c (or nothing) opens the settings\n"
    "  --backend=sdl|headless|x11  (default: sdl when a display exists)\n"
    "  --depth=1|4|8|16|24         display depth in bits (default 24)\n"
    "  --size=WxH                  headless screen size (default 1024x768)\n"
    "  --frames=DIR                headless: write DIR/NNNN.png after each picture\n"
    "  --quit-after=N              headless: close after N pictures\n"
    "  --free-memory=BYTES         answer for the free-memory figure\n"
    "  -root, --root               show in $XSCREENSAVER_WINDOW, else the root window\n"
    "  -window-id ID, --window-id=ID  show in that X window (hex, decimal or octal)\n"
    "  --root-directory=PATH       folder of the pictures, this run only\n"
    "  --delay=SECONDS             0 to 30 seconds per picture, this run only\n"
    "  --random, --no-random       shuffled or in name order, this run only\n"
    "  --fit, --no-fit             small pictures fill the screen or keep their size\n"
    "  --comments, --no-comments   picture comments drawn over the top left or not\n"
    "  --white-border, --black-border  colour around the picture\n"
    "  --resume, --no-resume       continue after the picture shown last or not\n"
    "  --heif, --no-heif           HEIC, HEIF and AVIF pictures shown or not\n"
    "  --webp, --no-webp           WebP pictures shown or not\n"
    "  --jxl, --no-jxl             JPEG XL pictures shown or not\n"
    "  --color-profiles, --no-color-profiles  embedded colour profiles converted or not\n"
    "  --version                   the program's version\n"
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

// An X window id as strtoul reads it in base 0 (0x hex, 0 octal, else
// decimal); zero, a sign, blanks or anything after the digits is refused.
bool ParseWindowId(const char* text, unsigned long* id) {
  if (!text || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 0);
  if (errno != 0 || *end != 0 || value == 0) return false;
  *id = value;
  return true;
}

// Switches that set one INI value for this run.
struct SettingSwitch {
  const char* option;
  const char* key;
  const char* value;
};
constexpr SettingSwitch kSettingSwitches[] = {
    {"--random", "EnableRND", "1"},       {"--no-random", "EnableRND", "0"},
    {"--fit", "AutoScale", "1"},          {"--no-fit", "AutoScale", "0"},
    {"--comments", "ShowComments", "1"},  {"--no-comments", "ShowComments", "0"},
    {"--white-border", "WhiteBorder", "1"}, {"--black-border", "WhiteBorder", "0"},
    {"--resume", "ResumeShow", "1"},      {"--no-resume", "ResumeShow", "0"},
    {"--heif", "EnableHEIF", "1"},        {"--no-heif", "EnableHEIF", "0"},
    {"--webp", "EnableWEBP", "1"},        {"--no-webp", "EnableWEBP", "0"},
    {"--jxl", "EnableJXL", "1"},          {"--no-jxl", "EnableJXL", "0"},
    {"--color-profiles", "ColorProfiles", "1"}, {"--no-color-profiles", "ColorProfiles", "0"},
};

bool ParseSettingSwitch(const std::string& arg, LauncherOptions* options) {
  for (const SettingSwitch& s : kSettingSwitches) {
    if (arg == s.option) {
      options->settings.emplace_back(s.key, s.value);
      return true;
    }
  }
  return false;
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
  if (name == "--delay") {
    if (!ParseNumber(value, 0, 30, &n)) return false;
    options->settings.emplace_back("DelayTime", std::to_string(n));
    return true;
  }
  if (name == "--root-directory") {
    // The value passes through the settings' 80-byte buffers.
    if (value.empty() || value.size() > 79) return false;
    options->settings.emplace_back("RootDirectory", value);
    return true;
  }
  return false;
}

// "-window-id ID", "--window-id ID" or "--window-id=ID"; *i moves past the id.
bool ParseWindowOption(int argc, const char* const* argv, int* i, LauncherOptions* options, std::string* error) {
  const std::string arg = argv[*i];
  const char* id = nullptr;
  if (arg.rfind("--window-id=", 0) == 0) id = argv[*i] + std::strlen("--window-id=");
  else if (*i + 1 < argc) id = argv[++*i];
  if (!ParseWindowId(id, &options->x11Window)) {
    *error = std::string("--window-id needs a window id other than 0 (hex, decimal or octal), not ") +
             (id ? "\"" + std::string(id) + "\"" : "nothing");
    return false;
  }
  options->backend = BackendKind::X11;
  return true;
}

bool IsWindowOption(const std::string& arg) {
  return arg == "-window-id" || arg == "--window-id" || arg.rfind("--window-id=", 0) == 0;
}

// The window a saver host gives in its variable: hex from xscreensaver,
// decimal from xsecurelock.
bool ReadHostWindow(const char* (*environment)(const char*), unsigned long* window, std::string* error) {
  const char* variable = environment("XSCREENSAVER_WINDOW");
  *window = 0;
  if (!variable || !*variable) return true;
  if (ParseWindowId(variable, window)) return true;
  *error = std::string("XSCREENSAVER_WINDOW is not a window id: ") + variable;
  return false;
}

void ChooseDefaultBackend(const char* (*environment)(const char*), unsigned long hostWindow,
                          LauncherOptions* options) {
  const char* display = environment("DISPLAY");
  const char* wayland = environment("WAYLAND_DISPLAY");
  const bool hasDisplay = (display && *display) || (wayland && *wayland);
  options->backend = hasDisplay ? BackendKind::Sdl : BackendKind::Headless;
  if (hostWindow) {
    options->backend = BackendKind::X11;
    options->x11Window = hostWindow;
  }
}

}  // namespace

bool ParseLauncherOptions(int argc, const char* const* argv, const char* (*environment)(const char*),
                          LauncherOptions* options, std::string* error) {
  unsigned long hostWindow = 0;
  if (!ReadHostWindow(environment, &hostWindow, error)) return false;
  ChooseDefaultBackend(environment, hostWindow, options);
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "-root" || arg == "--root") {
      options->backend = BackendKind::X11;
      options->x11Window = hostWindow;
    } else if (IsWindowOption(arg)) {
      if (!ParseWindowOption(argc, argv, &i, options, error)) return false;
    } else if (arg.rfind("--", 0) != 0) {
      break;  // the program's own command line
    } else if (!ParseSettingSwitch(arg, options)) {
      const size_t eq = arg.find('=');
      if (eq == std::string::npos || !ParseValueOption(arg.substr(0, eq), arg.substr(eq + 1), options)) {
        *error = "wrong option: " + arg;
        return false;
      }
    }
  }
  options->commandLine.clear();
  for (; i < argc; ++i) {
    if (!options->commandLine.empty()) options->commandLine += ' ';
    options->commandLine += argv[i];
  }
  return true;
}
