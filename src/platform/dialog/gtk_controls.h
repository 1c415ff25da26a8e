// The GTK 3 dialog backend: one top-level window per dialog, its controls
// placed at the template's dialog-unit positions converted with the dialog
// font's average character size. Its events are pumped from the message
// loop's empty-queue path (AddEventPump), never by a GTK main loop of its own.
#pragma once

#include <memory>

#include "platform/dialog/dialog_controls.h"

// Opens the display once; false when there is none.
bool GtkDialogsAvailable();
std::unique_ptr<DialogControls> MakeGtkControls(HWND owner, const DialogTemplate& dialogTemplate);

// Dialog units to pixels for a font's average character size.
struct DialogBaseUnits {
  int charWidth;   // average character width in pixels
  int charHeight;  // character height in pixels
  int X(int units) const { return units * charWidth / 4; }
  int Y(int units) const { return units * charHeight / 8; }
};
