// TDialog: a window record without pixels of its own on the virtual display,
// whose controls live in the chosen backend, and its default handling of the
// initialisation message, OK, Cancel and the system menu's Close.
#include "platform/dialog/dialog.h"

#include "platform/dialog/dialog_controls.h"

namespace {
// The window record's rectangle uses the base units of the Windows system
// font; the GTK backend places its real window by the font it measures.
constexpr int kRecordCharWidth = 6;
constexpr int kRecordCharHeight = 13;
}  // namespace

TDialog::TDialog(TWindowsObject* parent, const char* templateName)
    : TWindowsObject(parent, nullptr), TemplateName(templateName ? templateName : "") {}

TDialog::~TDialog() {
  if (HWindow) DestroyDialogControls(HWindow);
}

BOOL TDialog::Create() {
  const DialogTemplate* dialogTemplate = FindDialogTemplate(TemplateName.c_str());
  if (!dialogTemplate) return FALSE;
  Title = dialogTemplate->caption;
  WindowCreateInfo info;
  info.className = "PivoraDialog";
  info.title = Title.c_str();
  info.style = dialogTemplate->style;
  info.x = dialogTemplate->x * kRecordCharWidth / 4;
  info.y = dialogTemplate->y * kRecordCharHeight / 8;
  info.width = dialogTemplate->cx * kRecordCharWidth / 4;
  info.height = dialogTemplate->cy * kRecordCharHeight / 8;
  info.parent = Parent ? Parent->HWindow : nullptr;
  info.proc = &TWindowsObject::StandardWindowProc;
  info.userData = this;
  info.onDisplay = false;
  HWindow = CreateWindowObject(info);
  if (!HWindow) return FALSE;
  DialogControls* controls = CreateDialogControls(HWindow, *dialogTemplate);
  SendMessage(HWindow, WM_INITDIALOG, 0, 0);
  // The initialisation may have closed the dialog already.
  if (HWindow && ControlsOf(HWindow) == controls) controls->Show();
  return HWindow != nullptr;
}

LRESULT TDialog::DefWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: SetupWindow(); return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK) Ok();
      else if (wParam == IDCANCEL) Cancel();
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(HWindow, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    default: break;
  }
  return TWindowsObject::DefWndProc(message, wParam, lParam);
}

void TDialog::Ok() { CloseWindow(); }

void TDialog::Cancel() { CloseWindow(); }

void TDialog::WindowDestroyed() {
  if (HWindow) DestroyDialogControls(HWindow);
  TWindowsObject::WindowDestroyed();
}
