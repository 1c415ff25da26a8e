// A writer killed at random moments never leaves a broken profile: the file
// always parses and holds either the value before or the value after.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "platform/windows.h"
#include "temp_home.h"

namespace {

class Crash : public TempHome {};

TEST_F(Crash, KilledRewriteLeavesOldOrNewValue) {
  // Enough keys that a rewrite takes more than one write call's worth of time.
  const std::string padding(200, 'p');
  for (int i = 0; i < 40; ++i) {
    WritePrivateProfileString("Pivora", ("Key" + std::to_string(i)).c_str(), padding.c_str(), "CRASH.INI");
  }
  WritePrivateProfileString("Pivora", "Value", "old", "CRASH.INI");
  std::mt19937 pick(12345);
  std::uniform_int_distribution<int> delay(0, 20000);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) WritePrivateProfileString("Pivora", "Value", i % 2 ? "old" : "new", "CRASH.INI");
    }
    usleep(delay(pick));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    char value[80];
    GetPrivateProfileString("Pivora", "Value", "", value, 80, "CRASH.INI");
    EXPECT_TRUE(std::string(value) == "old" || std::string(value) == "new") << value;
    char last[300];
    GetPrivateProfileString("Pivora", "Key39", "", last, 300, "CRASH.INI");
    EXPECT_EQ(std::string(last), padding);
  }
}

}  // namespace
