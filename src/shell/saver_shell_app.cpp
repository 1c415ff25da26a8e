// The generic saver application: run-mode selection in the main-window hook
// and the show tick on every 101st idle pass, or on the next pass when a
// tick would act at once.
#include "shell/saver_shell.h"

#include "platform/system.h"

SaverShellApp::SaverShellApp(const char* name, HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine,
                             int cmdShow)
    : TApplication(name, instance, prevInstance, cmdLine, cmdShow) {}

void SaverShellApp::InitMainWindow() {
  if (RunModeFromCommandLine(lpCmdLine) == RunMode::Show) {
    Mode = RunMode::Show;
    CreateShowWindow();
    if (ShowWnd) MainWindow = ShowWnd;
  } else {
    Mode = RunMode::Configure;
    CreateConfigDialog();
    if (ConfigDlg) MainWindow = ConfigDlg;
  }
}

namespace {

// True when a tick now would act (a frame or the picture is due): the passes
// the count would spend before it could only delay what the tick is to do.
bool TickActsNow(SaverShellWindow* window) {
  const int frame = window->FrameDueMilliseconds();
  if (frame >= 0) return frame == 0;
  const int32_t due = window->DueSecond();
  return due != 0 && CurrentTimeSeconds() >= due;
}

}  // namespace

void SaverShellApp::IdleAction() {
  if (Mode != RunMode::Show || !ShowWnd) return;
  ++IdleCount;
  if (IdleCount > 100 || TickActsNow(ShowWnd)) {
    ShowWnd->ShowTick();
    IdleCount = 0;
  }
  // Until the due moment every tick would only fail its clock test, so the
  // passes up to the next tick are spent in one wait for input or that moment.
  if (!ShowWnd) return;
  const int frame = ShowWnd->FrameDueMilliseconds();
  if (frame >= 0) {
    if (frame > 0) WaitMessageTimeout(frame);
    return;
  }
  const int32_t due = ShowWnd->DueSecond();
  if (due == 0 || CurrentTimeSeconds() >= due) return;
  // A wait ended early by the show's own wake-up (its walk found pictures)
  // or by the due moment has the next pass tick when the show can act; one
  // that leaves no moment known keeps the count as it was spent.
  const int wait = MillisecondsUntilSecond(due);
  if (wait > 0 && !WaitMessageTimeout(wait) && ShowWnd->DueSecond() == 0) IdleCount = 100;
}

// A close request posted while the show window was still being built (the
// walk polls before the window exists) is addressed to no window; it is
// meant for the main window.
BOOL SaverShellApp::ProcessAppMsg(MSG* msg) {
  if (msg->hwnd == nullptr && msg->message == WM_CLOSE && MainWindow && MainWindow->HWindow) {
    PostMessage(MainWindow->HWindow, WM_CLOSE, 0, 0);
    return TRUE;
  }
  return TApplication::ProcessAppMsg(msg);
}

// The main window object is gone once the loop has ended.
void SaverShellApp::Run() {
  TApplication::Run();
  ShowWnd = nullptr;
  ConfigDlg = nullptr;
}

void SaverShellApp::CreateShowWindow() {
  ShowWnd = new SaverShellWindow(nullptr, "");
  IdleCount = 0;
}

void SaverShellApp::CreateConfigDialog() {}
