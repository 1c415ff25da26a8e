// Chooses the control backend for new dialogs: GTK when a display can be
// opened, the headless set otherwise or when tests ask for it.
#include "platform/dialog/dialog_controls.h"
#include "platform/dialog/gtk_controls.h"
#include "platform/dialog/headless_controls.h"

namespace {
DialogBackend gBackend = DialogBackend::Automatic;
}

void SetDialogBackend(DialogBackend backend) { gBackend = backend; }

DialogControls* CreateDialogControls(HWND owner, const DialogTemplate& dialogTemplate) {
  std::unique_ptr<DialogControls> controls;
  if (gBackend != DialogBackend::Headless) controls = MakeGtkControls(owner, dialogTemplate);
  if (!controls) controls = std::make_unique<HeadlessControls>(owner, dialogTemplate);
  DialogControls* made = controls.get();
  AttachControls(owner, std::move(controls));
  return made;
}
