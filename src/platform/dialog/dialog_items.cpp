// The dialog item calls (SendDlgItemMessage, SetDlgItemText, GetDlgItemText,
// BrowseForFolder) and the table that ties a dialog window to its control set.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_controls.h"

namespace {

// Built on first use, so no start-up order matters. It owns the control sets: erasing or
// overwriting an entry destroys the set.
std::map<HWND, std::unique_ptr<DialogControls>>& ControlTable() {
  static std::map<HWND, std::unique_ptr<DialogControls>> table;
  return table;
}

}  // namespace

void AttachControls(HWND dialog, std::unique_ptr<DialogControls> controls) {
  ControlTable()[dialog] = std::move(controls);
}

// The pointer is borrowed and is good only until DestroyDialogControls or another AttachControls
// for this window.
DialogControls* ControlsOf(HWND dialog) {
  const auto found = ControlTable().find(dialog);
  return found == ControlTable().end() ? nullptr : found->second.get();
}

void DestroyDialogControls(HWND dialog) { ControlTable().erase(dialog); }

int NextTabStop(int at, int count, bool backwards) {
  if (at < 0) return backwards ? count - 1 : 0;
  // Going back adds count - 1 so the remainder never sees a negative number: of 3 stops, from 0,
  // (0 + 2) % 3 gives 2. `count` must be above zero.
  return (at + (backwards ? count - 1 : 1)) % count;
}

int HeadlessEditCapacity(const ControlTemplate& control) {
  if (control.flags & CF_AUTOHSCROLL) return kScrollingEditLimit;
  // A width of 40 units gives (40 - 4) / 4 = 9 characters; 400 would give 99 and is held at 79.
  return std::clamp((control.cx - 4) / 4, 0, kDialogTextBuffer - 1);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM) {
  DialogControls* controls = ControlsOf(dialog);
  // The id is checked here because GtkControls looks it up with at(), which throws on an unknown
  // one.
  if (!controls || !controls->HasControl(id)) return 0;
  switch (message) {
    case BM_SETCHECK: controls->SetCheck(id, wParam != 0); return 0;
    case BM_GETCHECK: return controls->GetCheck(id) ? 1 : 0;
    default: return 0;
  }
}

void SetDlgItemText(HWND dialog, int id, const char* text) {
  DialogControls* controls = ControlsOf(dialog);
  if (!controls || !controls->HasControl(id)) return;
  controls->SetText(id, text ? text : "");
}

int GetDlgItemText(HWND dialog, int id, char* text, int size) {
  if (!text || size <= 0) return 0;
  // Terminated first, so the early return below leaves an empty string in the buffer.
  text[0] = '\0';
  DialogControls* controls = ControlsOf(dialog);
  if (!controls || !controls->HasControl(id)) return 0;
  const std::string value = controls->GetText(id);
  // One byte is kept for the terminator: size 5 takes at most 4 bytes.
  const size_t count = std::min(value.size(), static_cast<size_t>(size - 1));
  std::memcpy(text, value.data(), count);
  text[count] = '\0';
  return static_cast<int>(count);
}

std::string BrowseForFolder(HWND dialog, const char* title, const std::string& startFolder) {
  DialogControls* controls = ControlsOf(dialog);
  return controls ? controls->ChooseFolder(title ? title : "", startFolder) : std::string();
}
