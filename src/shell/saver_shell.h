// The generic screen-saver shell: the application that picks the run mode
// from the command line and drives show ticks from the idle hook, and the
// full-screen window that hides the cursor and ends on input.
#pragma once

#include <cstdint>

#include "platform/window/framework.h"

enum class RunMode : int16_t { Show = 0, Configure = 1 };

// The first character, or the second after "/" or "-": "S" in either case
// selects Show, anything else Configure.
RunMode RunModeFromCommandLine(const char* cmdLine);

class SaverShellWindow : public TWindow {
 public:
  SaverShellWindow(TWindowsObject* parent, const char* title);
  ~SaverShellWindow() override;

  LRESULT DefWndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void GetWindowClass(WNDCLASS& windowClass) override;
  const char* GetClassName() override;
  void SetupWindow() override;
  virtual void ShowTick();
  // The second (of CurrentTimeSeconds) before which a tick can do nothing
  // but fail its clock test; one already come when a tick would act at once
  // (the idle count then keeps no pass waiting); 0 when there is no such
  // moment, and every 101st pass ticks.
  virtual int32_t DueSecond() { return 0; }
  // While frames of a moving picture are due: milliseconds until the next
  // (0: now); -1 when none are, and DueSecond rules the wait.
  virtual int FrameDueMilliseconds() { return -1; }

  LRESULT WMSysCommand(WPARAM wParam, LPARAM lParam);

  POINT ReferencePoint{0, 0};  // screen position of the cursor at set-up
};

class SaverShellApp : public TApplication {
 public:
  SaverShellApp(const char* name, HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine, int cmdShow);

  void InitMainWindow() override;
  void IdleAction() override;
  BOOL ProcessAppMsg(MSG* msg) override;
  void Run() override;
  virtual void CreateShowWindow();
  virtual void CreateConfigDialog();

  int16_t IdleCount = 0;
  RunMode Mode = RunMode::Configure;
  TWindowsObject* ConfigDlg = nullptr;
  SaverShellWindow* ShowWnd = nullptr;
};
