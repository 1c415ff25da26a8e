// The controls of one dialog window behind a small interface, with two
// backends: GTK 3 (a real window) and a headless set for tests. The dialog
// item calls of windows.h find a window's controls through AttachControls.
#pragma once

#include <memory>
#include <string>

#include "platform/dialog/dialog_template.h"
#include "platform/windows.h"

// Text through the dialog calls passes 80-byte buffers.
constexpr int kDialogTextBuffer = 80;

class DialogControls {
 public:
  virtual ~DialogControls() = default;
  virtual bool HasControl(int id) const = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual std::string GetText(int id) const = 0;
  virtual void SetCheck(int id, bool checked) = 0;
  virtual bool GetCheck(int id) const = 0;
  virtual void Show() = 0;
  // Asks for a folder in a chooser over the dialog, opened on `startFolder`
  // (a host path, or empty). The chosen host path; empty when cancelled.
  virtual std::string ChooseFolder(const std::string& title, const std::string& startFolder) = 0;
};

// Makes the controls of a dialog in a host's toolkit; null when it cannot.
using DialogControlsFactory = std::unique_ptr<DialogControls> (*)(HWND owner, const DialogTemplate& dialogTemplate);
// The host's factory; without one (or when it answers null) dialogs get the
// headless set.
void SetDialogControlsFactory(DialogControlsFactory factory);

// Builds the controls of `dialogTemplate` for the window `owner` through the
// host's factory and attaches them. Their input reaches `owner` as messages.
DialogControls* CreateDialogControls(HWND owner, const DialogTemplate& dialogTemplate);
DialogControls* ControlsOf(HWND dialog);
void DestroyDialogControls(HWND dialog);

// The tab stop after (or before) the one at index `at` of `count`, wrapping
// around; from -1 (the focus on none) the first (or the last).
int NextTabStop(int at, int count, bool backwards);

// Attaches a control set made elsewhere (the backends' factories use it).
void AttachControls(HWND dialog, std::unique_ptr<DialogControls> controls);

// A scrolling field (CF_AUTOHSCROLL) takes this many characters, as many as a
// Windows edit control takes by default; what the caller's buffer cannot hold
// is for the caller to judge.
constexpr int kScrollingEditLimit = 30000;

// Other edit fields do not scroll: a field takes only what fits its width.
// The headless rule: one character per 4 dialog units after a 2-unit border
// on each side, never beyond the 79 characters of the text buffers.
int HeadlessEditCapacity(const ControlTemplate& control);
