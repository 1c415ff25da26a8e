// The two hooks by which the program's own windows enter the saver shell.
#include "app/saver_app.h"

#include "config/config_dialog.h"
#include "show/saver_window.h"

void SaverApp::CreateShowWindow() {
  ShowWnd = new SaverWindow(nullptr, "ScreenSaver.Pivora", hInstance);
  IdleCount = 0;
}

void SaverApp::CreateConfigDialog() {
  ConfigDlg = new ConfigDialog(nullptr, "CONFIGUREDIALOG");
}
