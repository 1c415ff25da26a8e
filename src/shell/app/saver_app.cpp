// The two hooks by which the program's own windows enter the saver shell.
#include "shell/app/saver_app.h"

void SaverApp::CreateShowWindow() {
  ShowWnd = new SaverShellWindow(nullptr, "ScreenSaver.Pivora");
  IdleCount = 0;
}

void SaverApp::CreateConfigDialog() {}
