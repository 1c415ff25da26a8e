// The launcher's options: defaults from the environment, values, errors,
// and the rest of the arguments joined into the command line.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "app/launcher_options.h"

namespace {

const char* withDisplay(const char* name) { return std::strcmp(name, "DISPLAY") == 0 ? ":0" : nullptr; }
const char* noDisplay(const char*) { return nullptr; }
const char* saverDaemon(const char* name) {
  return std::strcmp(name, "XSCREENSAVER_WINDOW") == 0 ? "0x1e00007" : nullptr;
}

struct OptionCase {
  const char* name;
  std::vector<const char*> args;
  const char* (*environment)(const char*);
  bool ok;
  BackendKind backend;
  int depth, width, height, quitAfter;
  const char* commandLine;
};

}  // namespace

class LauncherOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(LauncherOptionsTest, Parses) {
  const OptionCase& c = GetParam();
  std::vector<const char*> argv{"pivora"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  LauncherOptions options;
  std::string error;
  const bool ok = ParseLauncherOptions(static_cast<int>(argv.size()), argv.data(), c.environment, &options, &error);
  ASSERT_EQ(ok, c.ok) << error;
  if (!ok) {
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(options.backend, c.backend);
  EXPECT_EQ(options.depth, c.depth);
  EXPECT_EQ(options.width, c.width);
  EXPECT_EQ(options.height, c.height);
  EXPECT_EQ(options.quitAfter, c.quitAfter);
  EXPECT_EQ(options.commandLine, c.commandLine);
}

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
        OptionCase{"window_id", {"-window-id", "0x42"}, noDisplay, true, BackendKind::X11, 24, 1024, 768, 0, ""},
        OptionCase{"daemon_variable", {}, saverDaemon, true, BackendKind::X11, 24, 1024, 768, 0, ""},
        OptionCase{"depth_2", {"--depth=2"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"backend_unknown", {"--backend=gl"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"size_without_x", {"--size=320"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"quit_after_zero", {"--quit-after=0"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"unknown_option", {"--fast"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""},
        OptionCase{"window_id_missing", {"-window-id"}, noDisplay, false, BackendKind::Headless, 0, 0, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });
