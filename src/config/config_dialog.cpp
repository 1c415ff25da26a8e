// ConfigDialog: on initialisation the check boxes, delay, root directory and
// password placeholder are filled from the profile store; OK writes them
// back in that order and closes the dialog as the system menu's Close does.
#include "config/config_dialog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/password.h"
#include "settings/profile_store.h"
#include "settings/settings.h"

namespace {

struct CheckBox {
  int id;
  int16_t SaverOptions::*option;
};
constexpr CheckBox kCheckBoxes[] = {
    {IDC_ENABLEJPG, &SaverOptions::EnableJPG},
    {IDC_ENABLEGIF, &SaverOptions::EnableGIF},
    {IDC_ENABLEBMP, &SaverOptions::EnableBMP},
    {IDC_ENABLERND, &SaverOptions::EnableRND},
    {IDC_ENABLEPNG, &SaverOptions::EnablePNG},
};

// A stored password is replaced only when the field no longer holds the
// untouched placeholder; leftover placeholder characters are never stored.
std::string TypedPassword(const std::string& field) {
  std::string typed;
  for (char c : field)
    if (c != kPasswordPlaceholder[0]) typed.push_back(c);
  return typed;
}

}  // namespace

int32_t ParseDelayText(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return kDefaultDelayTime;
  // strtol saturates on overflow; the clamp then gives 0 or 30.
  return ClampDelayTime(std::strtol(p, nullptr, 10));
}

ConfigDialog::ConfigDialog(TWindowsObject* parent, const char* templateName) : TDialog(parent, templateName) {}

void ConfigDialog::SetupWindow() {
  TDialog::SetupWindow();
  for (const CheckBox& box : kCheckBoxes) {
    const SaverOptionSwitch& option = SaverOptionSwitchOf(box.option);
    const int16_t value = ProfileStore::ReadInt(option.key, option.defaultValue, IniFile);
    SendDlgItemMessage(HWindow, box.id, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
  char text[80];
  const int32_t delay = ClampDelayTime(ProfileStore::ReadLong("DelayTime", kDefaultDelayTime, IniFile));
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(delay));
  SetDlgItemText(HWindow, IDC_DELAYTIME, text);
  ProfileStore::ReadString("RootDirectory", "C:\\", text, IniFile);
  SetDlgItemText(HWindow, IDC_ROOTDIRECTORY, text);
  if (!LoadStoredPassword().empty()) SetDlgItemText(HWindow, IDC_PASSWORD, kPasswordPlaceholder);
}

void ConfigDialog::Ok() {
  for (const CheckBox& box : kCheckBoxes) {
    const LRESULT checked = SendDlgItemMessage(HWindow, box.id, BM_GETCHECK, 0, 0);
    ProfileStore::WriteLong(SaverOptionSwitchOf(box.option).key, checked ? 1 : 0, IniFile);
  }
  char text[80];
  if (GetDlgItemText(HWindow, IDC_DELAYTIME, text, sizeof text) > 0)
    ProfileStore::WriteLong("DelayTime", ParseDelayText(text), IniFile);
  if (GetDlgItemText(HWindow, IDC_ROOTDIRECTORY, text, sizeof text) > 0)
    ProfileStore::WriteString("RootDirectory", text, IniFile);
  GetDlgItemText(HWindow, IDC_PASSWORD, text, sizeof text);
  if (std::string(text) != kPasswordPlaceholder) StorePassword(TypedPassword(text).c_str());
  SendMessage(HWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
}
