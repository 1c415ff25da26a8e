// The program's application object: the generic saver shell with the
// program's own show window and settings dialog.
#pragma once

#include "shell/saver_shell.h"

class SaverApp : public SaverShellApp {
 public:
  using SaverShellApp::SaverShellApp;
  void CreateShowWindow() override;
  void CreateConfigDialog() override;
};

// The program entry: start-up, run, shut-down; answers the exit status.
int PivoraMain(HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine, int cmdShow);
