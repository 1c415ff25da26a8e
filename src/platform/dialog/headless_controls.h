// Dialog controls kept in memory, for tests and for runs without a display.
// Input is scripted: typing into a field, clicking, Tab, Space, Enter, Escape
// and the window's close box become what a real dialog window would do.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/dialog/dialog_controls.h"

class HeadlessControls : public DialogControls {
 public:
  // Stands in for the desktop's chooser: (title, start folder) -> host path.
  using FolderChooser = std::function<std::string(const std::string& title, const std::string& startFolder)>;

  HeadlessControls(HWND owner, const DialogTemplate& dialogTemplate);

  bool HasControl(int id) const override;
  void SetText(int id, const std::string& text) override;
  std::string GetText(int id) const override;
  void SetCheck(int id, bool checked) override;
  bool GetCheck(int id) const override;
  // Shows the dialog with the focus on the first tab stop.
  void Show() override;
  // Answers what the chooser set by SetFolderChooser answers; without one,
  // as if the user cancelled.
  std::string ChooseFolder(const std::string& title, const std::string& startFolder) override;

  bool Shown() const { return shown_; }
  void SetFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }
  // Types at the end of a field; characters beyond its capacity are refused.
  void Type(int id, const std::string& text);
  void Clear(int id);
  // A check box toggles; a button posts WM_COMMAND with its identifier.
  void Click(int id);
  // VK_TAB moves the focus to the next tab stop in template order (with
  // shift, the previous one), wrapping around. VK_SPACE clicks the focused
  // control. VK_RETURN presses the focused push button, else the default
  // button. VK_ESCAPE posts IDCANCEL.
  void PressKey(WORD virtualKey, bool shift = false);
  // The identifier of the control with the focus; -1 when none has it.
  int Focused() const { return focused_; }
  // The window manager's close box: the system menu's Close.
  void CloseBox();

 private:
  struct Item {
    ControlTemplate control;
    std::string text;
    bool checked = false;
  };
  Item* Find(int id);
  const Item* Find(int id) const;
  void MoveFocus(bool backwards);
  bool IsPushButton(int id) const;

  HWND owner_;
  std::map<int, Item> items_;
  std::vector<int> tabStops_;  // template order
  int focused_ = -1;
  bool shown_ = false;
  FolderChooser chooser_;
};

// The headless set of a dialog window, or null when it has none.
HeadlessControls* HeadlessControlsOf(HWND dialog);
