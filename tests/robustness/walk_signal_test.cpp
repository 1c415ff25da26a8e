// A signal that comes while the picture tree is walked, before the show
// window exists, stops the walk and stays queued for the window to come; a
// second one before the first was taken ends a program that never polls.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/backends/host_signals.h"
#include "platform/window/window.h"
#include "settings/settings.h"
#include "show/list/picture_list.h"

namespace fs = std::filesystem;

TEST(WalkSignal, CloseRequestOutlivesTheWalk) {
  const fs::path root = fs::temp_directory_path() / ("pivora-walk-signal-" + std::to_string(getpid()));
  fs::remove_all(root);
  for (int d = 0; d < 5; ++d) {
    fs::create_directories(root / ("d" + std::to_string(d)));
    std::ofstream(root / ("d" + std::to_string(d)) / "P.BMP") << "x";
  }
  gSaverOptions = SaverOptions{1, 1, 1, 0, 5, 1};
  gPictureList.Clear();
  ResetWindowLayer();
  InstallHostSignals();
  raise(SIGTERM);
  gPictureList.ScanDirectory(nullptr, 5, (root.string() + "/").c_str());
  EXPECT_EQ(gPictureList.Count(), 0) << "the walk went on after the signal";
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
  EXPECT_EQ(msg.hwnd, nullptr);
  gPictureList.Clear();
  fs::remove_all(root);
}

// In a child, since the second signal is meant to kill.
TEST(WalkSignal, SecondSignalEndsAProgramThatNeverPolls) {
  const struct {
    const char* name;
    bool pollBetween;
  } cases[] = {{"polled in between", true}, {"never polled", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGTERM, SIG_DFL);
      InstallHostSignals();
      raise(SIGTERM);
      MSG msg;
      if (c.pollBetween) PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
      raise(SIGTERM);
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.pollBetween) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
  }
}
