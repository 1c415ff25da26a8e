// The generic full-screen saver window: pop-up over the whole desktop with
// the cursor hidden while the object lives, input handed to the input watch,
// and the system's screen-saver command swallowed.
#include <cctype>

#include "shell/input_watch.h"
#include "shell/saver_shell.h"

SaverShellWindow::SaverShellWindow(TWindowsObject* parent, const char* title) : TWindow(parent, title) {
  Attr.Style = WS_POPUP;
  while (ShowCursor(FALSE) >= 0) {
  }
  OnMessage(WM_SYSCOMMAND, &SaverShellWindow::WMSysCommand);
}

SaverShellWindow::~SaverShellWindow() { ShowCursor(TRUE); }

const char* SaverShellWindow::GetClassName() { return "WindowsScreenSaverClass"; }

void SaverShellWindow::GetWindowClass(WNDCLASS& windowClass) {
  TWindow::GetWindowClass(windowClass);
  windowClass.hIcon = 0;
  windowClass.hbrBackground = GetStockObject(NULL_BRUSH);
}

void SaverShellWindow::SetupWindow() {
  TWindow::SetupWindow();
  GetCursorPos(&ReferencePoint);
  RECT desktop{0, 0, 0, 0};
  GetWindowRect(GetDesktopWindow(), &desktop);
  MoveWindow(HWindow, desktop.left, desktop.top, desktop.right, desktop.bottom, TRUE);
  LoadPassword();
}

void SaverShellWindow::ShowTick() {}

LRESULT SaverShellWindow::WMSysCommand(WPARAM wParam, LPARAM lParam) {
  if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 1;
  return DefWndProc(WM_SYSCOMMAND, wParam, lParam);
}

// Everything without a handler comes here. Answering 1 without further
// processing keeps the window from erasing or acting on its own.
LRESULT SaverShellWindow::DefWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) return TWindow::DefWndProc(message, wParam, lParam);
  if (InputWatch::Filter(message, wParam, lParam, ReferencePoint)) PostMessage(HWindow, WM_CLOSE, 0, 0);
  return 1;
}

RunMode RunModeFromCommandLine(const char* cmdLine) {
  if (!cmdLine) return RunMode::Configure;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(cmdLine[0])));
  if (c == '/' || c == '-')
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(cmdLine[1])));
  return c == 'S' ? RunMode::Show : RunMode::Configure;
}
