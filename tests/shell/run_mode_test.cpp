// Run-mode selection from the command line: only the first significant
// character counts.
#include "shell_fixture.h"

// Feeds command lines to RunModeFromCommandLine, one table row per test, and compares the chosen
// mode. A single leading '/' or '-' is skipped; then 's' in either case means Show, and anything
// else, or nothing at all, means Configure.
struct RunModeCase {
  const char* name;
  const char* commandLine;
  RunMode mode;
};

class RunModeTest : public ::testing::TestWithParam<RunModeCase> {};

TEST_P(RunModeTest, SelectsTheMode) {
  EXPECT_EQ(RunModeFromCommandLine(GetParam().commandLine), GetParam().mode);
}

// "/save" shows because the rest of the word is ignored. "//s" configures because only one slash
// is skipped and the next character is a slash again. "/p 123" has no mode of its own and falls to
// Configure, as does an empty line.
INSTANTIATE_TEST_SUITE_P(CommandLines, RunModeTest,
                         ::testing::Values(RunModeCase{"slash_s", "/s", RunMode::Show},
                                           RunModeCase{"slash_S", "/S", RunMode::Show},
                                           RunModeCase{"dash_s", "-s", RunMode::Show},
                                           RunModeCase{"s", "s", RunMode::Show},
                                           RunModeCase{"S", "S", RunMode::Show},
                                           RunModeCase{"slash_save", "/save", RunMode::Show},
                                           RunModeCase{"slash_c", "/c", RunMode::Configure},
                                           RunModeCase{"dash_c", "-c", RunMode::Configure},
                                           RunModeCase{"preview", "/p 123", RunMode::Configure},
                                           RunModeCase{"slash_a", "/a", RunMode::Configure},
                                           RunModeCase{"c", "c", RunMode::Configure},
                                           RunModeCase{"empty", "", RunMode::Configure},
                                           RunModeCase{"double_slash_s", "//s", RunMode::Configure},
                                           RunModeCase{"lone_slash", "/", RunMode::Configure}),
                         [](const auto& info) { return std::string(info.param.name); });
