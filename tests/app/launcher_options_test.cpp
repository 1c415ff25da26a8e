// The launcher's options: defaults from the environment, values, errors,
// the saver hosts' window options, the settings given for one run, and the
// rest of the arguments joined into the command line.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/launcher_options.h"

namespace {

// Runs ParseLauncherOptions on argument lists and made-up environments, then checks the
// LauncherOptions it fills in or the error it gives. An environment is a plain function shaped
// like getenv, with nullptr for an unset variable, so the machine's own DISPLAY has no say in the
// results. The rows of one OptionCase table go through LauncherOptionsTest, which compares the
// backend, sizes, window, settings and left-over command line. Separate tests take what the table
// has no field for: help and version, the backendGiven flag, the watcher's options and the lock's
// descriptor. Each parse gets a new LauncherOptions, so nothing carries over from one to the next.
const char* withDisplay(const char* name) { return std::strcmp(name, "DISPLAY") == 0 ? ":0" : nullptr; }
// Leaves every variable unset, so with no option that picks a backend the parser is expected to
// settle on Headless.
const char* noDisplay(const char*) { return nullptr; }
// xscreensaver gives its window in hex, xsecurelock in decimal.
const char* saverDaemon(const char* name) {
  // DISPLAY is set as well, so the daemon_variable row shows that the host's window outranks it:
  // the display alone gives Sdl, both together give X11.
  if (std::strcmp(name, "DISPLAY") == 0) return ":0";
  return std::strcmp(name, "XSCREENSAVER_WINDOW") == 0 ? "0x1e00007" : nullptr;
}
// Names the same window as saverDaemon, since 0x1e00007 is 31457287. DISPLAY stays unset here, and
// X11 is still expected: the window variable is enough by itself.
const char* lockerDaemon(const char* name) {
  return std::strcmp(name, "XSCREENSAVER_WINDOW") == 0 ? "31457287" : nullptr;
}
// A Wayland session with XWayland, and one whose saver host gives a window.
const char* waylandSession(const char* name) {
  // Both displays are offered, and the wayland_session row expects Wayland, not the Sdl that
  // DISPLAY alone would bring.
  if (std::strcmp(name, "DISPLAY") == 0) return ":0";
  return std::strcmp(name, "WAYLAND_DISPLAY") == 0 ? "wayland-0" : nullptr;
}
// Adds the host's window to waylandSession, so all three variables are set. The expected backend
// is X11: a window given by the host counts for more than the Wayland session.
const char* waylandDaemon(const char* name) {
  if (std::strcmp(name, "XSCREENSAVER_WINDOW") == 0) return "0x1e00007";
  return waylandSession(name);
}
// The last character is no hex digit. The whole value has to be refused with an error, neither cut
// to 0x1e0000 nor passed over in favour of the headless default.
const char* brokenDaemon(const char* name) {
  return std::strcmp(name, "XSCREENSAVER_WINDOW") == 0 ? "0x1e0000g" : nullptr;
}

// One row of the table, filled by position, so a new field belongs at the end with a default or
// every row has to change. A row that names settings must also write out the window before it, as
// run_settings does with 0.
struct OptionCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest demands.
  const char* name;
  // The arguments after the program name, which the test puts in front itself.
  std::vector<const char*> args;
  const char* (*environment)(const char*);
  // False means the parser must refuse the arguments. The fields after it are then not compared,
  // and such rows just fill them with Headless, zeros and an empty string.
  bool ok;
  BackendKind backend;
  // Without options these are 24, 1024, 768 and 0. A quitAfter of 0 stands for "not given", since
  // --quit-after=0 is itself refused.
  int depth, width, height, quitAfter;
  // What is left from the first argument that is no option, joined by single spaces: "/p" and
  // "123" give "/p 123".
  const char* commandLine;
  unsigned long window = 0;  // x11: 0 is the root window
  const char* settings = "";  // "Key=Value;" for each run setting, in order
};

// Turns the settings into one string that keeps order and repeats, so a single comparison catches
// a missing, extra or misplaced entry. For example --random followed by --no-random must read
// "EnableRND=1;EnableRND=0;", both entries in the order given.
std::string SettingsText(const LauncherOptions& options) {
  std::string text;
  for (const auto& [key, value] : options.settings) text += key + "=" + value + ";";
  return text;
}

}  // namespace

class LauncherOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(LauncherOptionsTest, Parses) {
  const OptionCase& c = GetParam();
  // Stands in for the program name that main receives as argv[0]. No null pointer is added after
  // the last argument, so the parser has to find the end by the count, above all in rows such as
  // delay_missing_value.
  std::vector<const char*> argv{"pivora"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  LauncherOptions options;
  std::string error;
  const bool ok = ParseLauncherOptions(static_cast<int>(argv.size()), argv.data(), c.environment, &options, &error);
  // Fails on a wrong acceptance as well as on a wrong refusal. The assertion ends the test, so the
  // fields below are not compared after a mismatch.
  ASSERT_EQ(ok, c.ok) << error;
  if (!ok) {
    // A refusal must come with a reason. The filled-in options are left unchecked, as nothing is
    // expected of them after an error.
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(options.backend, c.backend);
  EXPECT_EQ(options.depth, c.depth);
  EXPECT_EQ(options.width, c.width);
  EXPECT_EQ(options.height, c.height);
  EXPECT_EQ(options.quitAfter, c.quitAfter);
  EXPECT_EQ(options.commandLine, c.commandLine);
  // Compared for every backend, not just X11: in explicit_backend_wins the show goes to Sdl, yet
  // the host's window is still recorded.
  EXPECT_EQ(options.x11Window, c.window);
  EXPECT_EQ(SettingsText(options), c.settings);
}

// Keeps the many X11 rows of the table short.
constexpr BackendKind X11 = BackendKind::X11;

// Together the rows fix the order in which a backend is chosen: --backend first, then a window or
// -root, then a Wayland session, then DISPLAY, and Headless last. Numbers may be decimal, hex or
// octal, so 66, 0x42 and 0102 name one window, and --delay=0x1e is stored as 30. Limits are tried
// on both sides where they matter, as with --video-seconds: 1 and 600 pass, 0 and 601 fail.
// Options end at the first other argument, so "/s --depth=8" leaves the depth at 24.
INSTANTIATE_TEST_SUITE_P(
    Arguments, LauncherOptionsTest,
    ::testing::Values(
        OptionCase{"defaults_with_display", {"/s"}, withDisplay, true, BackendKind::Sdl, 24, 1024, 768, 0, "/s"},
        OptionCase{"defaults_headless", {}, noDisplay, true, BackendKind::Headless, 24, 1024, 768, 0, ""},
        OptionCase{"all_values",
                   {"--backend=headless", "--depth=8", "--size=320x240", "--quit-after=3", "/p", "123"},
                   withDisplay, true, BackendKind::Headless, 8, 320, 240, 3, "/p 123"},
        OptionCase{"options_after_the_rest_stay", {"/s", "--depth=8"}, noDisplay, true, BackendKind::Headless, 24,
                   1024, 768, 0, "/s --depth=8"},
        OptionCase{"window_id", {"-window-id", "0x42"}, noDisplay, true, X11, 24, 1024, 768, 0, "", 0x42},
        OptionCase{"window_id_decimal", {"--window-id", "66"}, noDisplay, true, X11, 24, 1024, 768, 0, "", 66},
        OptionCase{"window_id_octal", {"--window-id=0102"}, noDisplay, true, X11, 24, 1024, 768, 0, "", 0102},
        OptionCase{"daemon_variable", {}, saverDaemon, true, X11, 24, 1024, 768, 0, "", 0x1e00007},
        OptionCase{"locker_variable_decimal", {}, lockerDaemon, true, X11, 24, 1024, 768, 0, "", 31457287},
        // A saver host's -root means its own window, never the desktop behind it.
        OptionCase{"root_in_host_window", {"--backend=x11", "-root", "/s"}, saverDaemon, true, X11, 24, 1024, 768,
                   0, "/s", 0x1e00007},
        OptionCase{"double_dash_root", {"--root"}, saverDaemon, true, X11, 24, 1024, 768, 0, "", 0x1e00007},
        OptionCase{"root_without_host", {"--root"}, withDisplay, true, X11, 24, 1024, 768, 0, "", 0},
        OptionCase{"later_window_id_wins", {"-root", "-window-id", "0x42"}, saverDaemon, true, X11, 24, 1024, 768,
                   0, "", 0x42},
        OptionCase{"later_root_wins", {"-window-id", "0x42", "--root"}, withDisplay, true, X11, 24, 1024, 768, 0,
                   "", 0},
        OptionCase{"explicit_backend_wins", {"--backend=sdl"}, saverDaemon, true, BackendKind::Sdl, 24, 1024, 768,
                   0, "", 0x1e00007},
        OptionCase{"wayland_session", {"/s"}, waylandSession, true, BackendKind::Wayland, 24, 1024, 768, 0, "/s"},
        OptionCase{"wayland_session_asks_sdl", {"--backend=sdl", "/s"}, waylandSession, true, BackendKind::Sdl, 24,
                   1024, 768, 0, "/s"},
        OptionCase{"wayland_session_root", {"-root"}, waylandSession, true, X11, 24, 1024, 768, 0, "", 0},
        OptionCase{"wayland_session_host_window", {}, waylandDaemon, true, X11, 24, 1024, 768, 0, "", 0x1e00007},
        OptionCase{"run_settings",
                   {"--root-directory=/media/photos", "--delay=0x1e", "--random", "--no-fit", "--comments",
                    "--white-border", "--no-resume", "--no-random", "/s"},
                   noDisplay, true, BackendKind::Headless, 24, 1024, 768, 0, "/s", 0,
                   "RootDirectory=/media/photos;DelayTime=30;EnableRND=1;AutoScale=0;ShowComments=1;WhiteBorder=1;"
                   "ResumeShow=0;EnableRND=0;"},
        // Every value option takes its value after "=" or as the next argument.
        OptionCase{"all_values_spaced",
                   {"--backend", "headless", "--depth", "8", "--size", "320x240", "--quit-after", "3", "/p", "123"},
                   withDisplay, true, BackendKind::Headless, 8, 320, 240, 3, "/p 123"},
        OptionCase{"readme_line_spaced", {"--root", "--delay", "10", "--random", "--root-directory", "/media/p"},
                   withDisplay, true, X11, 24, 1024, 768, 0, "", 0, "DelayTime=10;EnableRND=1;RootDirectory=/media/p;"},
        OptionCase{"single_dash_window_id_equals", {"-window-id=0x42"}, noDisplay, true, X11, 24, 1024, 768, 0, "",
                   0x42},
        // The next argument is the value even when it looks like an option.
        OptionCase{"folder_named_like_options",
                   {"--root-directory", "--random", "--frames", "-root", "--root-directory", "/s"}, noDisplay, true,
                   BackendKind::Headless, 24, 1024, 768, 0, "", 0, "RootDirectory=--random;RootDirectory=/s;"},
        OptionCase{"window_id_option_like_value", {"-window-id", "--root"}, noDisplay, false,
                   BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"delay_option_like_value", {"--delay", "--random"}, noDisplay, false, BackendKind::Headless, 0,
                   0, 0, 0, ""},
        OptionCase{"delay_missing_value", {"--delay"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"backend_missing_value", {"--backend"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"full_resolution_switches", {"--no-full-resolution", "--full-resolution", "/s"}, noDisplay,
                   true, BackendKind::Headless, 24, 1024, 768, 0, "/s", 0, "FullResolution=0;FullResolution=1;"},
        OptionCase{"effect_settings",
                   {"--transition=1", "--transition-time=5000", "--caption=3", "--background=1", "/s"}, noDisplay,
                   true, BackendKind::Headless, 24, 1024, 768, 0, "/s", 0,
                   "Transition=1;TransitionTime=5000;Caption=3;Background=1;"},
        OptionCase{"effect_settings_spaced", {"--transition", "2", "--caption", "1", "/s"}, noDisplay, true,
                   BackendKind::Headless, 24, 1024, 768, 0, "/s", 0, "Transition=2;Caption=1;"},
        OptionCase{"photo_frame_settings",
                   {"--order=on-this-day", "--favourites", "--min-rating=5", "--portrait-pairs", "--clock", "--clock=2",
                    "--no-clock", "/s"},
                   noDisplay, true, BackendKind::Headless, 24, 1024, 768, 0, "/s", 0,
                   "Order=on-this-day;Favourites=1;MinRating=5;PortraitPairs=1;Clock=1;Clock=2;Clock=0;"},
        OptionCase{"order_spaced", {"--order", "recent", "--no-favourites", "--no-portrait-pairs"}, noDisplay, true,
                   BackendKind::Headless, 24, 1024, 768, 0, "", 0, "Order=recent;Favourites=0;PortraitPairs=0;"},
        OptionCase{"order_unknown", {"--order=newest"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"min_rating_6", {"--min-rating=6"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"clock_3", {"--clock=3"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"clip_settings",
                   {"--videos", "--video-seconds=600", "--no-live-photos", "--video-seconds", "1", "--no-videos",
                    "--live-photos", "/s"},
                   noDisplay, true, BackendKind::Headless, 24, 1024, 768, 0, "/s", 0,
                   "Videos=1;VideoSeconds=600;LivePhotos=0;VideoSeconds=1;Videos=0;LivePhotos=1;"},
        OptionCase{"video_seconds_zero", {"--video-seconds=0"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0,
                   ""},
        OptionCase{"video_seconds_too_long", {"--video-seconds=601"}, noDisplay, false, BackendKind::Headless, 0, 0,
                   0, 0, ""},
        OptionCase{"transition_3", {"--transition=3"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"transition_time_too_long", {"--transition-time=5001"}, noDisplay, false, BackendKind::Headless,
                   0, 0, 0, 0, ""},
        OptionCase{"caption_negative", {"--caption=-1"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"background_2", {"--background=2"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"fade_clock_below_a_frame", {"--fade-clock=16"}, noDisplay, false, BackendKind::Headless, 0, 0, 0,
                   0, ""},
        OptionCase{"depth_2", {"--depth=2"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"backend_unknown", {"--backend=gl"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"size_without_x", {"--size=320"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"quit_after_zero", {"--quit-after=0"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"unknown_option", {"--fast"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"window_id_missing", {"-window-id"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"window_id_zero", {"-window-id", "0"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"window_id_hex_zero", {"--window-id=0x0"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0,
                   ""},
        OptionCase{"window_id_garbage", {"--window-id", "12abc"}, noDisplay, false, BackendKind::Headless, 0, 0, 0,
                   0, ""},
        OptionCase{"window_id_negative", {"--window-id=-5"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0,
                   ""},
        OptionCase{"window_id_bad_octal", {"--window-id=09"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0,
                   ""},
        OptionCase{"window_id_too_large", {"--window-id=0x10000000000000000"}, noDisplay, false,
                   BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"daemon_variable_garbage", {}, brokenDaemon, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"delay_too_long", {"--delay=31"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"delay_negative", {"--delay=-1"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"root_directory_empty", {"--root-directory="}, noDisplay, false, BackendKind::Headless, 0, 0, 0,
                   0, ""},
        OptionCase{"random_with_value", {"--random=1"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LauncherVersion, AnsweredWithoutOtherWork) {
  const char* argv[] = {"pivora", "--version"};
  LauncherOptions options;
  std::string error;
  ASSERT_TRUE(ParseLauncherOptions(2, argv, noDisplay, &options, &error)) << error;
  EXPECT_TRUE(options.version);
  // Compares the characters, not the pointers. A build that did not get its version would show
  // here as an empty string or as "unknown".
  EXPECT_STRNE(kProgramVersion, "");
  EXPECT_STRNE(kProgramVersion, "unknown");
}

// Help and version in every spelling, ahead of any other work; a display
// plays no part.
TEST(LauncherVersion, HelpAndVersionSpellings) {
  // States both flags for each spelling, so that asking for help must not also set version, nor
  // the other way round.
  struct Case {
    const char* arg;
    bool help, version;
  };
  for (const Case& c : {Case{"-h", true, false}, Case{"-help", true, false}, Case{"--help", true, false},
                        Case{"-v", false, true}, Case{"--version", false, true}}) {
    // Five spellings in two environments make ten parses, each with the same expected result.
    for (auto environment : {noDisplay, withDisplay}) {
      SCOPED_TRACE(c.arg);
      const char* argv[] = {"pivora", c.arg};
      LauncherOptions options;
      std::string error;
      ASSERT_TRUE(ParseLauncherOptions(2, argv, environment, &options, &error)) << error;
      EXPECT_EQ(options.help, c.help);
      EXPECT_EQ(options.version, c.version);
      // The spelling is used up as an option and must not turn up again among the arguments for
      // the show.
      EXPECT_EQ(options.commandLine, "");
    }
  }
}

// The launcher falls back from a Wayland session's compositor that does not
// answer only to a backend it chose itself.
TEST(LauncherOptionsWayland, BackendGivenAndLayerShell) {
  // The environment offers no display at all, so Wayland can come only from the option, and
  // backendGiven has to record that.
  const char* argv[] = {"pivora", "--backend=wayland", "--no-layer-shell", "/s"};
  LauncherOptions options;
  std::string error;
  ASSERT_TRUE(ParseLauncherOptions(4, argv, noDisplay, &options, &error)) << error;
  EXPECT_EQ(options.backend, BackendKind::Wayland);
  EXPECT_TRUE(options.backendGiven);
  EXPECT_TRUE(options.noLayerShell);
  // Here the session's WAYLAND_DISPLAY decides and no option names a backend, so the flag must
  // stay false.
  LauncherOptions chosen;
  const char* show[] = {"pivora", "/s"};
  ASSERT_TRUE(ParseLauncherOptions(2, show, waylandSession, &chosen, &error)) << error;
  EXPECT_FALSE(chosen.backendGiven);
  EXPECT_FALSE(chosen.noLayerShell);
}

// The watcher's own options stay with it; its shows get the rest.
TEST(LauncherOptionsWatch, WatchOptionsAndWhatTheShowsGet) {
  // Mixes both ways of giving a value and gives --idle-seconds twice, with options for the shows
  // in between, so that the sorting is tested and not just a tidy split.
  const char* argv[] = {"pivora", "--watch", "--idle-seconds", "3", "--no-layer-shell", "--lock-seconds", "9",
                        "--delay", "5", "--idle-seconds=4", "--random"};
  LauncherOptions options;
  std::string error;
  ASSERT_TRUE(ParseLauncherOptions(11, argv, waylandSession, &options, &error)) << error;
  EXPECT_TRUE(options.watch);
  EXPECT_TRUE(options.idleSecondsGiven);
  // The value is kept as text. The 4 given with "=" replaces the earlier 3 given as a separate
  // argument.
  EXPECT_EQ(options.idleSeconds, "4") << "the last one given";
  EXPECT_TRUE(options.lockSecondsGiven);
  EXPECT_EQ(options.lockSeconds, "9");
  // The watcher's options are gone together with their values 3, 9 and 4. The rest keeps its order
  // and its split: "--delay" and "5" remain two arguments.
  EXPECT_EQ(options.passOn, (std::vector<std::string>{"--no-layer-shell", "--delay", "5", "--random"}));
  EXPECT_EQ(options.commandLine, "");
  // The value is checked by the watcher, which names its limits.
  const char* bad[] = {"pivora", "--watch", "--idle-seconds=abc"};
  LauncherOptions other;
  ASSERT_TRUE(ParseLauncherOptions(3, bad, waylandSession, &other, &error));
  EXPECT_EQ(other.idleSeconds, "abc");
  // A value that is absent, unlike one that is merely odd, is refused by the parser itself.
  const char* missing[] = {"pivora", "--watch", "--idle-seconds"};
  LauncherOptions third;
  EXPECT_FALSE(ParseLauncherOptions(3, missing, waylandSession, &third, &error));
  // Looks only for the option's name, so the rest of the message may be reworded.
  EXPECT_NE(error.find("--idle-seconds"), std::string::npos) << error;
}

// The descriptor the watcher gives its lock: 3 to 1023, else refused.
TEST(LauncherOptionsLock, LockReportDescriptor) {
  // The fd of a refused row is a filler of -1 and is not compared.
  struct Case {
    const char* arg;
    bool ok;
    int fd;
  };
  // Takes the last value inside and the first outside at each end: 3 and 2, 1023 and 1024.
  // Descriptors 0 to 2 are the standard streams. The last row is no number at all.
  for (const Case& c : {Case{"--lock-report=3", true, 3}, Case{"--lock-report=1023", true, 1023},
                        Case{"--lock-report=2", false, -1}, Case{"--lock-report=1024", false, -1},
                        Case{"--lock-report=x", false, -1}}) {
    SCOPED_TRACE(c.arg);
    const char* argv[] = {"pivora", "--lock", c.arg};
    LauncherOptions options;
    std::string error;
    // An assertion, so the first row with the wrong outcome ends the whole test and the later ones
    // are not tried.
    ASSERT_EQ(ParseLauncherOptions(3, argv, waylandSession, &options, &error), c.ok) << error;
    if (c.ok) {
      EXPECT_TRUE(options.lock);
      EXPECT_EQ(options.lockReport, c.fd);
    }
  }
}

