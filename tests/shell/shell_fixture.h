// Shell tests run on a 640 x 480 headless display with a fresh Windows
// directory (PIVORA_HOME), an empty queue, the cursor count at 0 and no
// stored password.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/backends/backends.h"
#include "platform/gdi/display.h"
#include "settings/password.h"
#include "shell/input_watch.h"
#include "shell/saver_shell.h"
#include "support/temp_home.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = MakeTempHome("shell");
    ASSERT_FALSE(home.empty());
    ConfigureDisplay(640, 480, 24);
    InstallHost(HeadlessHost());
    ResetWindowLayer();
    SetHeadlessCursorPos(0, 0);
    SetQueueRestMicroseconds(0);
    gInputWatch.password.clear();
    gInputWatch.TypedText[0] = 0;
    gInputWatch.ReferencePoint = POINT{0, 0};
  }
  void TearDown() override {
    ResetWindowLayer();
    std::filesystem::remove_all(home);
  }

  // Every message now queued, taken off.
  static std::vector<MSG> TakeAll() {
    std::vector<MSG> all;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) all.push_back(m);
    return all;
  }
  // Dispatches what is queued, as the message loop would.
  static void DispatchQueued() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }

  std::string home;
};
