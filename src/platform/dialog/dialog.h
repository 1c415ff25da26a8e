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
