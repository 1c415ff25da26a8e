// Every window-layer test starts on a 640 x 480 headless display with an
// empty queue, no windows, the cursor count at 0 and no rest in PeekMessage.
#pragma once

#include <gtest/gtest.h>

#include "platform/backends/backends.h"
#include "platform/gdi/display.h"
#include "platform/window/framework.h"

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigureDisplay(640, 480, 24);
    InstallHost(HeadlessHost());
    ResetWindowLayer();
    SetHeadlessCursorPos(0, 0);
    SetQueueRestMicroseconds(0);
  }
  void TearDown() override { ResetWindowLayer(); }

  static HWND MakeWindow(int x, int y, int w, int h) {
    WindowCreateInfo info;
    info.className = "Test";
    info.x = x;
    info.y = y;
    info.width = w;
    info.height = h;
    return CreateWindowObject(info);
  }
  static int QueuedCount() {
    int n = 0;
    MSG m;
    std::vector<MSG> taken;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) taken.push_back(m);
    for (const MSG& t : taken) PostMessage(t.hwnd, t.message, t.wParam, t.lParam);
    n = static_cast<int>(taken.size());
    return n;
  }
};
