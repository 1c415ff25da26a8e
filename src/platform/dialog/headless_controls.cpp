// Headless dialog controls: each control of the template is a record holding
// its text and check state; scripted input is turned into posted messages.
#include "platform/dialog/headless_controls.h"

#include <algorithm>

// Controls with a negative identifier get no record, so Find never returns them and they can't
// take the focus. items_ is ordered by identifier, so tabStops_ separately keeps the template's
// order for Tab.
HeadlessControls::HeadlessControls(HWND owner, const DialogTemplate& dialogTemplate) : owner_(owner) {
  for (const ControlTemplate& control : dialogTemplate.controls) {
    if (control.id < 0) continue;
    Item item;
    item.control = control;
    // An edit field starts empty, whatever text its template carries.
    if (control.kind != ControlKind::Edit) item.text = control.text;
    items_[control.id] = std::move(item);
    if (control.flags & CF_TABSTOP) tabStops_.push_back(control.id);
  }
}

void HeadlessControls::Show() {
  shown_ = true;
  // -1 matches no record, so without tab stops Space does nothing and Enter goes on to the default
  // button.
  focused_ = tabStops_.empty() ? -1 : tabStops_.front();
}

std::string HeadlessControls::ChooseFolder(const std::string& title, const std::string& startFolder) {
  return chooser_ ? chooser_(title, startFolder) : std::string();
}

HeadlessControls::Item* HeadlessControls::Find(int id) {
  const auto found = items_.find(id);
  return found == items_.end() ? nullptr : &found->second;
}

const HeadlessControls::Item* HeadlessControls::Find(int id) const {
  const auto found = items_.find(id);
  return found == items_.end() ? nullptr : &found->second;
}

bool HeadlessControls::HasControl(int id) const { return Find(id) != nullptr; }

void HeadlessControls::SetText(int id, const std::string& text) {
  // An unknown identifier is ignored here; the getters answer it with empty text or unchecked.
  if (Item* item = Find(id)) item->text = text;
}

std::string HeadlessControls::GetText(int id) const {
  const Item* item = Find(id);
  return item ? item->text : std::string();
}

void HeadlessControls::SetCheck(int id, bool checked) {
  if (Item* item = Find(id)) item->checked = checked;
}

bool HeadlessControls::GetCheck(int id) const {
  const Item* item = Find(id);
  return item && item->checked;
}

void HeadlessControls::Type(int id, const std::string& text) {
  Item* item = Find(id);
  if (!item || item->control.kind != ControlKind::Edit) return;
  const size_t capacity = static_cast<size_t>(HeadlessEditCapacity(item->control));
  for (char c : text) {
    // Text already in the field counts: with capacity 5 and "abc" present, typing "xyz" leaves
    // "abcxy". SetText does not apply this limit.
    if (item->text.size() >= capacity) break;
    item->text.push_back(c);
  }
}

void HeadlessControls::Clear(int id) {
  if (Item* item = Find(id)) item->text.clear();
}

void HeadlessControls::Click(int id) {
  Item* item = Find(id);
  if (!item) return;
  // A check box changes at once and posts nothing. A button's command is only queued, so the
  // dialog reacts when its messages are next pumped, not before Click returns.
  switch (item->control.kind) {
    case ControlKind::AutoCheckBox: item->checked = !item->checked; break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: PostMessage(owner_, WM_COMMAND, static_cast<WPARAM>(id), 0); break;
    default: break;
  }
}

void HeadlessControls::PressKey(WORD virtualKey, bool shift) {
  switch (virtualKey) {
    case VK_TAB: MoveFocus(shift); return;
    case VK_SPACE: Click(focused_); return;
    case VK_ESCAPE: PostMessage(owner_, WM_COMMAND, IDCANCEL, 0); return;
    // Enter alone goes on to the code below the switch.
    case VK_RETURN: break;
    default: return;
  }
  if (IsPushButton(focused_)) {
    PostMessage(owner_, WM_COMMAND, static_cast<WPARAM>(focused_), 0);
    return;
  }
  // The map runs in identifier order, so if several default buttons exist the lowest identifier
  // wins, not the first in the template.
  for (const auto& [id, item] : items_)
    if (item.control.kind == ControlKind::DefPushButton) {
      PostMessage(owner_, WM_COMMAND, static_cast<WPARAM>(id), 0);
      return;
    }
  PostMessage(owner_, WM_COMMAND, IDOK, 0);  // no default button: OK, as Windows does
}

void HeadlessControls::MoveFocus(bool backwards) {
  if (tabStops_.empty()) return;
  const auto at = std::find(tabStops_.begin(), tabStops_.end(), focused_);
  // The index is a position in tabStops_, not an identifier: with stops 10, 20, 30 and the focus
  // on 20 it is 1. It is -1 when no stop has the focus.
  const int index = at == tabStops_.end() ? -1 : static_cast<int>(at - tabStops_.begin());
  focused_ = tabStops_[NextTabStop(index, static_cast<int>(tabStops_.size()), backwards)];
}

bool HeadlessControls::IsPushButton(int id) const {
  const Item* item = Find(id);
  return item && (item->control.kind == ControlKind::PushButton || item->control.kind == ControlKind::DefPushButton);
}

void HeadlessControls::CloseBox() { PostMessage(owner_, WM_SYSCOMMAND, SC_CLOSE, 0); }

// The cast also gives null when the dialog's controls belong to another backend.
HeadlessControls* HeadlessControlsOf(HWND dialog) { return dynamic_cast<HeadlessControls*>(ControlsOf(dialog)); }
