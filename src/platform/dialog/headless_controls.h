// Dialog controls kept in memory, for tests and for runs without a display.
// Input is scripted: typing into a field, clicking, Enter, Escape and the
// window's close box become the messages a real dialog window would get.
#pragma once

#include <map>

#include "platform/dialog/dialog_controls.h"

class HeadlessControls : public DialogControls {
 public:
  HeadlessControls(HWND owner, const DialogTemplate& dialogTemplate);

  bool HasControl(int id) const override;
  void SetText(int id, const std::string& text) override;
  std::string GetText(int id) const override;
  void SetCheck(int id, bool checked) override;
  bool GetCheck(int id) const override;
  void Show() override { shown_ = true; }

  bool Shown() const { return shown_; }
  // Types at the end of a field; characters beyond its capacity are refused.
  void Type(int id, const std::string& text);
  void Clear(int id);
  // A check box toggles; a button posts WM_COMMAND with its identifier.
  void Click(int id);
  // VK_RETURN presses the default button, VK_ESCAPE posts IDCANCEL.
  void PressKey(WORD virtualKey);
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

  HWND owner_;
  std::map<int, Item> items_;
  bool shown_ = false;
};

// The headless set of a dialog window, or null when it has none.
HeadlessControls* HeadlessControlsOf(HWND dialog);
