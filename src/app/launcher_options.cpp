// Parsing of the launcher options: backend, display depth and size, frame
// capture, automatic close, free-memory override, the saver hosts' window
// options and the settings a host may give for one run.
#include "app/launcher_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"

#ifndef PIVORA_VERSION
// Stands in when the build does not define the macro. A definition given by the build must expand
// to a quoted string, because it initialises a char array below.
#define PIVORA_VERSION "unknown"
#endif

const char kProgramVersion[] = PIVORA_VERSION;

// One literal built from adjacent strings, so each piece carries its own \n. Nothing ties this
// text to the parser: an option added to the tables or branches below has to be described here by
// hand, and limits quoted here, such as 0 to 30 for --delay, repeat numbers checked in
// ParseValueOption.
const char kLauncherUsage[] =
    "usage: pivora [launcher options] [command line]\n"
    "  command line: /s shows the pictures, /c (or nothing) opens the settings\n"
    "  options that take a value take it as --option=VALUE or --option VALUE\n"
    "  --backend=sdl|headless|x11|wayland  (default: wayland on a Wayland session,\n"
    "                              else sdl when an X11 display exists)\n"
    "  --no-layer-shell            wayland: fullscreen windows, not overlay surfaces\n"
    "  --depth=1|4|8|16|24         display depth in bits (default 24)\n"
    "  --size=WxH                  headless screen size (default 1024x768)\n"
    "  --frames=DIR                headless: write DIR/NNNN.png after each picture\n"
    "  --quit-after=N              headless: close after N pictures\n"
    "  --fade-clock=MS             headless: a fade's or clip's clock moves MS (17 to 5000)\n"
    "                              per frame\n"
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
    "  --full-resolution, --no-full-resolution  photos as sharp as the screen, or\n"
    "                              in the small store of old (FullResolution)\n"
    "  --transition=0|1|2          none, cross-fade, or cross-fade then slow zoom and pan\n"
    "  --transition-time=MS        0 to 5000 milliseconds of a fade\n"
    "  --caption=0|1|2|3           none, date taken, file name, or both and the folder\n"
    "  --background=0|1            border colour, or the picture blurred behind it\n"
    "  --exclude=PATTERNS          leave out files and folders whose names match\n"
    "                              (';' between shell patterns), this run only\n"
    "  --exclude-defaults, --no-exclude-defaults  leave out NAS thumbnail and\n"
    "                              recycle folders (the default) or walk them\n"
    "  --order=name|shuffle|recent|on-this-day  which pictures come first: by name,\n"
    "                              shuffled, recent ones more often, or those taken\n"
    "                              on this day in earlier years first\n"
    "  --favourites, --no-favourites  only pictures rated --min-rating stars or more\n"
    "  --min-rating=1..5           the stars a favourite has at least (default 4)\n"
    "  --portrait-pairs, --no-portrait-pairs  two portraits side by side on a wide screen\n"
    "  --clock, --no-clock         the time in a corner; --clock=2 with the date\n"
    "  --heif, --no-heif           HEIC, HEIF and AVIF pictures shown or not\n"
    "  --webp, --no-webp           WebP pictures shown or not\n"
    "  --jxl, --no-jxl             JPEG XL pictures shown or not\n"
    "  --color-profiles, --no-color-profiles  embedded colour profiles converted or not\n"
    "  --watch                     stay resident: start the show on every output\n"
    "                              after StartAfterMinutes without input\n"
    "  --idle-seconds=N            --watch: the idle time in seconds, this run only\n"
    "  --lock-seconds=N            --watch: the lock after the show's start in seconds,\n"
    "                              this run only (else LockAfterMinutes)\n"
    "  --videos, --no-videos       MP4, MOV, 3GP, MKV and WebM clips shown or not\n"
    "  --video-seconds=N           1 to 600 seconds of a clip at most\n"
    "  --live-photos, --no-live-photos  a motion photo's clip plays as it arrives,\n"
    "                              or only the still shows\n"
    "  --lock                      lock the Wayland session, showing the pictures\n"
    "                              (needs ext-session-lock-v1 and /etc/pam.d/pivora)\n"
    "  --lock-report=FD            --lock: write \"locked\" to descriptor FD once locked\n"
    "  -v, --version               the program's version\n"
    "  -h, -help, --help           this text\n";

namespace {

// Reads a whole string as an integer within min and max, both inclusive. On failure *out keeps its
// old value, so callers can parse first and store later.
bool ParseNumber(const std::string& text, long min, long max, long* out) {
  // strtol turns an empty string into 0 with end already at the terminator, which would pass as a
  // valid 0 wherever min is 0.
  if (text.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would look like a failure.
  errno = 0;
  char* end = nullptr;
  // Base 0 takes the prefix into account: "16" is 16, "0x10" is also 16, and "010" is octal 8.
  const long value = std::strtol(text.c_str(), &end, 0);
  // A character left at end means trailing text, so "5s" is refused instead of being read as 5.
  if (errno != 0 || *end != 0 || value < min || value > max) return false;
  *out = value;
  return true;
}

bool ParseSize(const std::string& text, LauncherOptions* options) {
  // The first x separates the sides: "1024x768" gives "1024" and "768". A hexadecimal width
  // therefore fails, since "0x400x768" splits into "0", below the minimum of 1, while a height
  // such as "0x300" still reads as 768.
  const size_t x = text.find('x');
  long w = 0, h = 0;
  if (x == std::string::npos || !ParseNumber(text.substr(0, x), 1, 16384, &w) ||
      !ParseNumber(text.substr(x + 1), 1, 16384, &h))
    return false;
  // Stored after both sides have parsed, so a bad height does not leave a new width beside the old
  // height.
  options->width = static_cast<int>(w);
  options->height = static_cast<int>(h);
  return true;
}

// Names match exactly and in lower case. An unknown name returns before anything is stored.
bool ParseBackend(const std::string& text, LauncherOptions* options) {
  if (text == "sdl") options->backend = BackendKind::Sdl;
  else if (text == "headless") options->backend = BackendKind::Headless;
  else if (text == "x11") options->backend = BackendKind::X11;
  else if (text == "wayland") options->backend = BackendKind::Wayland;
  else return false;
  // Tells a backend asked for on the command line from one picked by ChooseDefaultBackend, which
  // leaves this flag alone.
  options->backendGiven = true;
  return true;
}

bool ParseDepth(const std::string& text, LauncherOptions* options) {
  long depth = 0;
  if (!ParseNumber(text, 1, 24, &depth)) return false;
  // The range check above lets through values such as 2 or 15; this narrows them to the five
  // supported depths.
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24) return false;
  options->depth = static_cast<int>(depth);
  return true;
}

// An X window id as strtoul reads it in base 0 (0x hex, 0 octal, else
// decimal); zero, a sign, blanks or anything after the digits is refused.
bool ParseWindowId(const char* text, unsigned long* id) {
  // The first character must be a digit because strtoul itself skips blanks and accepts a sign,
  // turning "-1" into the largest unsigned long. The null case arises when the option is the last
  // argument and has no value.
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
  // The INI key and the text to store under it, appended to the settings list as a pair.
  const char* key;
  const char* value;
};
// Matched against the whole argument, without any =VALUE part. "--clock" is also in
// kNumberSettings: the bare form is caught here and means 1, while "--clock=2" fails to match here
// and goes on to the numeric table.
constexpr SettingSwitch kSettingSwitches[] = {
    {"--random", "EnableRND", "1"},       {"--no-random", "EnableRND", "0"},
    {"--fit", "AutoScale", "1"},          {"--no-fit", "AutoScale", "0"},
    {"--comments", "ShowComments", "1"},  {"--no-comments", "ShowComments", "0"},
    {"--white-border", "WhiteBorder", "1"}, {"--black-border", "WhiteBorder", "0"},
    {"--resume", "ResumeShow", "1"},      {"--no-resume", "ResumeShow", "0"},
    {"--full-resolution", "FullResolution", "1"}, {"--no-full-resolution", "FullResolution", "0"},
    {"--exclude-defaults", "ExcludeDefaults", "1"}, {"--no-exclude-defaults", "ExcludeDefaults", "0"},
    {"--heif", "EnableHEIF", "1"},        {"--no-heif", "EnableHEIF", "0"},
    {"--webp", "EnableWEBP", "1"},        {"--no-webp", "EnableWEBP", "0"},
    {"--jxl", "EnableJXL", "1"},          {"--no-jxl", "EnableJXL", "0"},
    {"--color-profiles", "ColorProfiles", "1"}, {"--no-color-profiles", "ColorProfiles", "0"},
    {"--favourites", "Favourites", "1"},  {"--no-favourites", "Favourites", "0"},
    {"--portrait-pairs", "PortraitPairs", "1"}, {"--no-portrait-pairs", "PortraitPairs", "0"},
    {"--clock", "Clock", "1"},            {"--no-clock", "Clock", "0"},
    {"--videos", "Videos", "1"},          {"--no-videos", "Videos", "0"},
    {"--live-photos", "LivePhotos", "1"}, {"--no-live-photos", "LivePhotos", "0"},
};

bool ParseSettingSwitch(const std::string& arg, LauncherOptions* options) {
  for (const SettingSwitch& s : kSettingSwitches) {
    if (arg == s.option) {
      // Appends without looking for an earlier entry, so "--random --no-random" leaves EnableRND
      // twice, "1" and then "0", in command-line order.
      options->settings.emplace_back(s.key, s.value);
      return true;
    }
  }
  return false;
}

// Options that set one numeric INI value for this run, from 0 to max.
struct NumberSetting {
  const char* option;
  const char* key;
  // Inclusive; the lower bound is fixed at 0 in ParseValueOption.
  long max;
};
// ValueOptionOf searches this table as well as kValueOptions, so a new row here is recognised
// without being listed there.
constexpr NumberSetting kNumberSettings[] = {
    {"--transition", "Transition", 2},
    {"--transition-time", "TransitionTime", 5000},
    {"--caption", "Caption", 3},
    {"--background", "Background", 1},
    {"--clock", "Clock", 2},
};
// A fade's frames come at most every 17 ms, so a smaller step would wait on a
// clock that never moves.
constexpr long kFadeFrameStepMin = 17;

// One "--name=value" option; false when the name or value is wrong.
bool ParseValueOption(const std::string& name, const std::string& value, LauncherOptions* options) {
  long n = 0;
  // The assignment is deliberate: the flag takes the result of the parse, and the same result is
  // returned.
  if (name == "--backend") return options->backendGiven = ParseBackend(value, options);
  if (name == "--depth") return ParseDepth(value, options);
  if (name == "--size") return ParseSize(value, options);
  if (name == "--frames") {
    options->framesDir = value;
    return !value.empty();
  }
  if (name == "--lock-child") {
    // Descriptors 0 to 2 are the standard streams, so a passed descriptor starts at 3.
    if (!ParseNumber(value, 3, 1023, &n)) return false;
    options->lockChannel = static_cast<int>(n);
    // Replaces whatever backend was chosen so far; a later option that sets a backend would in
    // turn replace this one.
    options->backend = BackendKind::LockChild;
    options->backendGiven = true;
    return true;
  }
  if (name == "--lock-report") {
    if (!ParseNumber(value, 3, 1023, &n)) return false;
    options->lockReport = static_cast<int>(n);
    return true;
  }
  if (name == "--quit-after") {
    if (!ParseNumber(value, 1, 1000000, &n)) return false;
    options->quitAfter = static_cast<int>(n);
    return true;
  }
  if (name == "--free-memory") {
    // The bounds are those of a non-zero uint32_t, the type the value is stored in.
    if (!ParseNumber(value, 1, 0xFFFFFFFFL, &n)) return false;
    options->freeMemory = static_cast<uint32_t>(n);
    return true;
  }
  if (name == "--delay") {
    if (!ParseNumber(value, 0, 30, &n)) return false;
    // The number is written out again in decimal, so "0x1E" is stored as "30" and the reader of
    // the settings need not know about prefixes.
    options->settings.emplace_back("DelayTime", std::to_string(n));
    return true;
  }
  if (name == "--video-seconds") {
    if (!ParseNumber(value, 1, 600, &n)) return false;
    options->settings.emplace_back("VideoSeconds", std::to_string(n));
    return true;
  }
  if (name == "--fade-clock") {
    if (!ParseNumber(value, kFadeFrameStepMin, 5000, &n)) return false;
    options->fadeClockStep = static_cast<int>(n);
    return true;
  }
  // For a name in the table the loop ends in a return either way, so a value out of range, such as
  // 4 for --caption, is refused without trying the branches below.
  for (const NumberSetting& s : kNumberSettings) {
    if (name != s.option) continue;
    if (!ParseNumber(value, 0, s.max, &n)) return false;
    options->settings.emplace_back(s.key, std::to_string(n));
    return true;
  }
  if (name == "--min-rating") {
    if (!ParseNumber(value, 1, 5, &n)) return false;
    options->settings.emplace_back("MinRating", std::to_string(n));
    return true;
  }
  if (name == "--order") {
    // ParseOrder serves as the check, a negative result meaning an unknown name; the setting keeps
    // the word itself, not the number.
    if (ParseOrder(value.c_str()) < 0) return false;
    options->settings.emplace_back("Order", value);
    return true;
  }
  if (name == "--exclude") {
    // Taken without a check, so "--exclude=" stores an empty pattern list.
    options->settings.emplace_back("Exclude", value);
    return true;
  }
  if (name == "--idle-seconds") {
    // Checked by the watcher, whose message names the setting's limits.
    options->idleSecondsGiven = true;
    // Kept as raw text; the flag set above tells an empty value from an option that was not given.
    options->idleSeconds = value;
    return true;
  }
  if (name == "--lock-seconds") {
    options->lockSecondsGiven = true;
    options->lockSeconds = value;
    return true;
  }
  // The limit counts bytes, not characters: 79 and the terminating zero make 80, and a UTF-8
  // letter of two bytes counts twice.
  if (name == "--root-directory") {
    // The value passes through the settings' 80-byte buffers.
    if (value.empty() || value.size() > 79) return false;
    options->settings.emplace_back("RootDirectory", value);
    return true;
  }
  // Reached when no branch handles the name. An option listed in kValueOptions without a branch
  // here would end up reported as having a wrong value.
  return false;
}

// Options that take a value, as "--name=VALUE" or "--name VALUE"; the
// single-dash "-window-id" too, as saver hosts write it.
constexpr const char* kValueOptions[] = {"--backend",     "--depth",       "--size",     "--frames",
                                         "--quit-after",  "--free-memory", "--delay",    "--root-directory",
                                         "--window-id",   "-window-id",    "--fade-clock",  "--exclude",
                                         "--idle-seconds", "--min-rating",  "--order",
                                         "--video-seconds", "--lock-child", "--lock-report", "--lock-seconds"};

// Decides whether an argument takes a value. ParseLauncherOptions uses the result as a yes or no;
// an option missing from both tables is refused there as a wrong option.
const char* ValueOptionOf(const std::string& name) {
  for (const char* option : kValueOptions)
    if (name == option) return option;
  for (const NumberSetting& s : kNumberSettings)
    if (name == s.option) return s.option;
  return nullptr;
}

bool ParseWindowOption(const char* id, LauncherOptions* options, std::string* error) {
  // ParseWindowId writes its result on success alone, so a refused id leaves x11Window as it was.
  if (!ParseWindowId(id, &options->x11Window)) {
    *error = std::string("--window-id needs a window id other than 0 (hex, decimal or octal), not ") +
             (id ? "\"" + std::string(id) + "\"" : "nothing");
    return false;
  }
  // A window id implies X11, even after an earlier --backend with another name.
  options->backend = BackendKind::X11;
  options->backendGiven = true;
  return true;
}

// The window a saver host gives in its variable: hex from xscreensaver,
// decimal from xsecurelock.
bool ReadHostWindow(const char* (*environment)(const char*), unsigned long* window, std::string* error) {
  const char* variable = environment("XSCREENSAVER_WINDOW");
  *window = 0;
  // An unset or empty variable is no error: the window stays 0, meaning that no host gave one.
  if (!variable || !*variable) return true;
  if (ParseWindowId(variable, window)) return true;
  *error = std::string("XSCREENSAVER_WINDOW is not a window id: ") + variable;
  return false;
}

// Later assignments outrank earlier ones: a host window beats Wayland, Wayland beats an X11
// display, and headless remains when neither variable is set. With both DISPLAY and
// WAYLAND_DISPLAY set, the result is Wayland.
void ChooseDefaultBackend(const char* (*environment)(const char*), unsigned long hostWindow,
                          LauncherOptions* options) {
  const char* display = environment("DISPLAY");
  const char* wayland = environment("WAYLAND_DISPLAY");
  const bool hasDisplay = (display && *display) || (wayland && *wayland);
  // Records what the environment offers, whatever backend is chosen in the end.
  options->displayFound = hasDisplay;
  options->backend = hasDisplay ? BackendKind::Sdl : BackendKind::Headless;
  // The launcher falls back to sdl when the compositor does not answer.
  if (wayland && *wayland) options->backend = BackendKind::Wayland;
  if (hostWindow) {
    options->backend = BackendKind::X11;
    options->x11Window = hostWindow;
  }
}

bool ParseValue(const std::string& name, const char* value, LauncherOptions* options, std::string* error) {
  // Brings "-window-id" to its double-dash form, so the code below and the messages deal with one
  // spelling.
  const std::string option = name.rfind("--", 0) == 0 ? name : "-" + name;
  // Comes before the null check because ParseWindowOption has its own message for a missing id.
  if (option == "--window-id") return ParseWindowOption(value, options, error);
  if (!value) {
    *error = option + " needs a value";
    return false;
  }
  if (!ParseValueOption(option, value, options)) {
    *error = "wrong value for " + option + ": \"" + value + "\"";
    return false;
  }
  return true;
}

}  // namespace

// Works in layers: the environment sets the defaults, then the arguments override them from left
// to right. The first error stops the parse with options partly filled. Entries in settings and
// passOn are appended without clearing, so the caller should start from fresh options.
bool ParseLauncherOptions(int argc, const char* const* argv, const char* (*environment)(const char*),
                          LauncherOptions* options, std::string* error) {
  unsigned long hostWindow = 0;
  // A malformed variable fails the whole parse before any argument is read, even when no option
  // asks for that window.
  if (!ReadHostWindow(environment, &hostWindow, error)) return false;
  ChooseDefaultBackend(environment, hostWindow, options);
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    // Remembers where the option starts, since a separate value moves i on. For "--delay 5" first
    // is 1 and i becomes 2, and the loop at the bottom passes on both arguments.
    const int first = i;
    if (arg == "--watch") {
      options->watch = true;
      // Skips the copying at the end of the loop, so --watch itself is not handed to the shows the
      // watcher starts.
      continue;
    }
    if (arg == "--help" || arg == "-help" || arg == "-h") {
      // Parsing goes on after this, so a wrong option further along still makes the call fail.
      options->help = true;
    } else if (arg == "--version" || arg == "-v") {
      options->version = true;
    } else if (arg == "--lock") {
      options->lock = true;
    } else if (arg == "--no-layer-shell") {
      options->noLayerShell = true;
    } else if (arg == "-root" || arg == "--root") {
      options->backend = BackendKind::X11;
      options->backendGiven = true;
      // Replaces an id from an earlier --window-id. It is 0 when the host named no window, which
      // stands for the root window.
      options->x11Window = hostWindow;
    } else if (ParseSettingSwitch(arg, options)) {
    } else if (const size_t eq = arg.find('='); eq != std::string::npos && ValueOptionOf(arg.substr(0, eq))) {
      // Splits at the first equals sign, so "--root-directory=/a=b" gives "/a=b". The value here
      // is at worst empty, not null, which is why "--delay=" is reported as a wrong value and a
      // final "--delay" as needing one.
      if (!ParseValue(arg.substr(0, eq), argv[i] + eq + 1, options, error)) return false;
    } else if (ValueOptionOf(arg)) {
      // The next argument is the value whatever it looks like, so a folder
      // may be called "--random".
      if (!ParseValue(arg, i + 1 < argc ? argv[++i] : nullptr, options, error)) return false;
    } else if (arg.rfind("--", 0) == 0) {
      *error = "wrong option: " + arg;
      return false;
    } else {
      // The first argument that is no launcher option ends the options for good: in "/s --random"
      // both words become the command line. An unknown argument with a single dash ends up here
      // too, whereas one with two dashes is an error.
      break;  // the program's own command line
    }
    // The watcher's shows get the options given to it, but its own.
    if (arg.rfind("--idle-seconds", 0) != 0 && arg.rfind("--lock-seconds", 0) != 0)
      for (int k = first; k <= i; ++k) options->passOn.emplace_back(argv[k]);
  }
  options->commandLine.clear();
  for (; i < argc; ++i) {
    // Joins the remaining arguments with single spaces, so the boundaries of an argument that
    // itself contains spaces are lost.
    if (!options->commandLine.empty()) options->commandLine += ' ';
    options->commandLine += argv[i];
  }
  return true;
}
