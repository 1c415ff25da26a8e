// New dialogs get their controls from the host's factory, else the headless
// set: a host without a toolkit never opens a window.
#include "platform/dialog/dialog_controls.h"
#include "platform/dialog/headless_controls.h"

namespace {
DialogControlsFactory gFactory = nullptr;
}

void SetDialogControlsFactory(DialogControlsFactory factory) { gFactory = factory; }

DialogControls* CreateDialogControls(HWND owner, const DialogTemplate& dialogTemplate) {
  std::unique_ptr<DialogControls> controls;
  if (gFactory) controls = gFactory(owner, dialogTemplate);
  if (!controls) controls = std::make_unique<HeadlessControls>(owner, dialogTemplate);
  DialogControls* made = controls.get();
  AttachControls(owner, std::move(controls));
  return made;
}
