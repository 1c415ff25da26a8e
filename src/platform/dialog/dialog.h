// Modeless dialogs from a named template of the program's resources. The
// dialog class gives the default handling: the initialisation message runs
// SetupWindow, IDOK runs Ok, IDCANCEL (Escape) runs Cancel, and the system
// menu's Close closes the window. Controls are reached only through the
// dialog item calls of windows.h.
#pragma once

#include <string>

#include "platform/window/framework.h"

class TDialog : public TWindowsObject {
 public:
  TDialog(TWindowsObject* parent, const char* templateName);
  ~TDialog() override;

  // Makes the window and its controls, sends WM_INITDIALOG and shows the
  // dialog. FALSE when the template is unknown.
  BOOL Create() override;
  LRESULT DefWndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Default: closes the dialog.
  virtual void Ok();
  // Closes the dialog; nothing is stored.
  virtual void Cancel();

  std::string TemplateName;

 protected:
  void WindowDestroyed() override;
};

// The desktop's folder chooser over a dialog, opened on `startFolder` (a host
// path; empty: the chooser's own choice). Returns the chosen folder as a host
// path, or empty when the user cancels or the dialog has no controls.
std::string BrowseForFolder(HWND dialog, const char* title, const std::string& startFolder);
