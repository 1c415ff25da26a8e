// ConfigDialog: on initialisation the check boxes, delay, root directory and
// password placeholder are filled from the profile store. OK first checks
// that the root directory can be stored whole and names an existing folder;
// only then writes every value back, in the order of the fields, and closes
// the dialog as the system menu's Close does. Browse puts the folder picked
// in the desktop's chooser into the field, in the program's DOS path form.
#include "config/config_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/session/autostart.h"
#include "settings/password.h"
#include "settings/profile_store.h"
#include "settings/settings.h"

namespace {

struct CheckBox {
  int id;
  const char* key;
  int16_t defaultValue;
  bool saverOption;  // written with "%ld" as the show's options are; the others with "%d"
};

CheckBox SaverCheckBox(int id, int16_t SaverOptions::*option) {
  const SaverOptionSwitch& s = SaverOptionSwitchOf(option);
  return {id, s.key, s.defaultValue, true};
}

const CheckBox kCheckBoxes[] = {
    SaverCheckBox(IDC_ENABLEJPG, &SaverOptions::EnableJPG),
    SaverCheckBox(IDC_ENABLEGIF, &SaverOptions::EnableGIF),
    SaverCheckBox(IDC_ENABLEBMP, &SaverOptions::EnableBMP),
    SaverCheckBox(IDC_ENABLERND, &SaverOptions::EnableRND),
    SaverCheckBox(IDC_ENABLEPNG, &SaverOptions::EnablePNG),
    SaverCheckBox(IDC_ENABLEHEIF, &SaverOptions::EnableHEIF),
    SaverCheckBox(IDC_ENABLEWEBP, &SaverOptions::EnableWEBP),
    SaverCheckBox(IDC_ENABLEJXL, &SaverOptions::EnableJXL),
    // Read by LoadSettings with these defaults; outside the record it saves.
    {IDC_AUTOORIENT, "AutoOrient", 1, false},
    {IDC_FULLRESOLUTION, "FullResolution", 1, false},
    SaverCheckBox(IDC_BACKGROUND, &SaverOptions::Background),
    SaverCheckBox(IDC_FAVOURITES, &SaverOptions::Favourites),
    SaverCheckBox(IDC_PORTRAITPAIRS, &SaverOptions::PortraitPairs),
};

// Fields of the show's numeric options, clamped to their range on OK. A
// stored choice out of range shows as the show reads it: its default.
struct NumberField {
  int id;
  const char* key;
  int32_t defaultValue, min, max;
  bool choice;
};
const NumberField kNumberFields[] = {
    {IDC_TRANSITION, "Transition", kTransitionNone, kTransitionNone, kTransitionKenBurns, true},
    {IDC_TRANSITIONTIME, "TransitionTime", kDefaultTransitionTime, 0, 5000, false},
    {IDC_CAPTION, "Caption", kCaptionNone, kCaptionNone, kCaptionAll, true},
    {IDC_STARTAFTER, "StartAfterMinutes", kDefaultStartAfterMinutes, 0, 1440, false},
    {IDC_LOCKAFTER, "LockAfterMinutes", kDefaultLockAfterMinutes, 0, 1440, false},
    {IDC_MINRATING, "MinRating", 4, 1, 5, false},
    {IDC_CLOCK, "Clock", kClockNone, kClockNone, kClockTimeAndDate, true},
};

// Order as the show reads it (a word or a number, else what Random says).
int16_t StoredOrder() {
  char text[80];
  ProfileStore::ReadString("Order", "", text, IniFile);
  const int16_t order = ParseOrder(text);
  if (order >= 0) return order;
  return ProfileStore::ReadInt("EnableRND", 0, IniFile) ? kOrderShuffle : kOrderName;
}

// A stored password is replaced only when the field no longer holds the
// untouched placeholder; leftover placeholder characters are never stored.
std::string TypedPassword(const std::string& field) {
  std::string typed;
  for (char c : field)
    if (c != kPasswordPlaceholder[0]) typed.push_back(c);
  return typed;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The field's text with one character more than can be stored, so that a
// longer path shows as one.
std::string RootDirectoryField(HWND dialog) {
  char text[kMaxRootDirectory + 2];
  GetDlgItemText(dialog, IDC_ROOTDIRECTORY, text, sizeof text);
  return text;
}

}  // namespace

int32_t ParseNumberText(const char* text, int32_t fallback, int32_t min, int32_t max) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return fallback;
  return static_cast<int32_t>(std::clamp(std::strtol(p, nullptr, 10), long{min}, long{max}));
}

int32_t ParseDelayText(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return kDefaultDelayTime;
  // strtol saturates on overflow; the clamp then gives 0 or 30.
  return ClampDelayTime(std::strtol(p, nullptr, 10));
}

std::string RootDirectoryProblem(const std::string& path) {
  if (path.empty()) return std::string();
  if (path.size() > kMaxRootDirectory)
    return "Paths of more than " + std::to_string(kMaxRootDirectory) + " characters cannot be kept; choose a shorter one.";
  // The settings file trims a value's ends and ends it at a line break.
  if (IsBlank(path.front()) || IsBlank(path.back()) || path.find_first_of("\r\n") != std::string::npos)
    return "Blanks at the ends of the path, or line breaks in it, would be lost.";
  if (HostPath(path.c_str()).empty()) return "Drive " + path.substr(0, 2) + " is not mapped to a folder.";
  // The folder the show walks: it ends the path with a backslash ("C:" is C:\).
  const std::string walked = path.back() == '\\' ? path : path + '\\';
  FolderId folder;
  if (!GetFolderId(walked.c_str(), &folder)) return "There is no such folder.";
  return std::string();
}

ConfigDialog::ConfigDialog(TWindowsObject* parent, const char* templateName) : TDialog(parent, templateName) {}

void ConfigDialog::SetupWindow() {
  TDialog::SetupWindow();
  for (const CheckBox& box : kCheckBoxes) {
    const int16_t value = ProfileStore::ReadInt(box.key, box.defaultValue, IniFile);
    SendDlgItemMessage(HWindow, box.id, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
  char text[80];
  const int32_t delay = ClampDelayTime(ProfileStore::ReadLong("DelayTime", kDefaultDelayTime, IniFile));
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(delay));
  SetDlgItemText(HWindow, IDC_DELAYTIME, text);
  for (const NumberField& field : kNumberFields) {
    const long stored = ProfileStore::ReadLong(field.key, field.defaultValue, IniFile);
    const bool inRange = stored >= field.min && stored <= field.max;
    const long value = inRange ? stored : field.choice ? field.defaultValue : std::clamp<long>(stored, field.min, field.max);
    std::snprintf(text, sizeof text, "%ld", value);
    SetDlgItemText(HWindow, field.id, text);
  }
  std::snprintf(text, sizeof text, "%d", StoredOrder());
  SetDlgItemText(HWindow, IDC_ORDER, text);
  ProfileStore::ReadString("RootDirectory", "C:\\", text, IniFile);
  SetDlgItemText(HWindow, IDC_ROOTDIRECTORY, text);
  if (!LoadStoredPassword().empty()) SetDlgItemText(HWindow, IDC_PASSWORD, kPasswordPlaceholder);
  SendDlgItemMessage(HWindow, IDC_STARTAUTOMATICALLY, BM_SETCHECK, WatcherStartsAutomatically() ? 1 : 0, 0);
}

void ConfigDialog::Ok() {
  const std::string root = RootDirectoryField(HWindow);
  const std::string problem = RootDirectoryProblem(root);
  if (!problem.empty()) {
    SetDlgItemText(HWindow, IDC_ROOTMESSAGE, problem.c_str());
    return;
  }
  for (const CheckBox& box : kCheckBoxes) {
    const int16_t checked = SendDlgItemMessage(HWindow, box.id, BM_GETCHECK, 0, 0) ? 1 : 0;
    if (box.saverOption) ProfileStore::WriteLong(box.key, checked, IniFile);
    else ProfileStore::WriteInt(box.key, checked, IniFile);
  }
  char text[80];
  if (GetDlgItemText(HWindow, IDC_DELAYTIME, text, sizeof text) > 0)
    ProfileStore::WriteLong("DelayTime", ParseDelayText(text), IniFile);
  for (const NumberField& field : kNumberFields)
    if (GetDlgItemText(HWindow, field.id, text, sizeof text) > 0)
      ProfileStore::WriteLong(field.key, ParseNumberText(text, field.defaultValue, field.min, field.max), IniFile);
  // Orders by name and shuffled are what Random says; the catalogue's own
  // orders shuffle, whatever it says.
  if (GetDlgItemText(HWindow, IDC_ORDER, text, sizeof text) > 0) {
    int32_t order = ParseNumberText(text, kOrderName, kOrderName, kOrderOnThisDay);
    if (order <= kOrderShuffle) order = SendDlgItemMessage(HWindow, IDC_ENABLERND, BM_GETCHECK, 0, 0) ? kOrderShuffle : kOrderName;
    ProfileStore::WriteString("Order", kOrderWords[order], IniFile);
  }
  if (!root.empty()) ProfileStore::WriteString("RootDirectory", root.c_str(), IniFile);
  GetDlgItemText(HWindow, IDC_PASSWORD, text, sizeof text);
  if (std::string(text) != kPasswordPlaceholder) StorePassword(TypedPassword(text).c_str());
  // Touched only when changed: turning on asks systemd to start the watcher.
  const bool automatic = SendDlgItemMessage(HWindow, IDC_STARTAUTOMATICALLY, BM_GETCHECK, 0, 0) != 0;
  std::string why;
  if (automatic != WatcherStartsAutomatically() && !SetWatcherStartsAutomatically(automatic, &why)) {
    SetDlgItemText(HWindow, IDC_ROOTMESSAGE, why.substr(0, 79).c_str());
    return;
  }
  SendMessage(HWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
}

LRESULT ConfigDialog::DefWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && wParam == IDC_BROWSE) {
    Browse();
    return 0;
  }
  return TDialog::DefWndProc(message, wParam, lParam);
}

// The chooser opens on the field's folder when it names one, else on the
// user's pictures folder. A folder that cannot be stored is still put in the
// field, whole, with the reason beside it.
void ConfigDialog::Browse() {
  const std::string field = RootDirectoryField(HWindow);
  FolderId folder;
  const bool named = !field.empty() && field.size() <= kMaxRootDirectory && GetFolderId(field.c_str(), &folder);
  const std::string chosen =
      BrowseForFolder(HWindow, "Choose the picture folder", named ? HostPath(field.c_str()) : UserPicturesFolder());
  if (chosen.empty()) return;
  // The folder as the desktop names it when it lies on C: and reads back to
  // the same folder (C: is /); else its drive form.
  const std::string dos = DosPathOfHost(chosen);
  const std::string path = dos.rfind("C:", 0) == 0 && HostPath(chosen.c_str()) == chosen ? chosen : dos;
  if (path.empty()) {
    SetDlgItemText(HWindow, IDC_ROOTMESSAGE, "No drive leads to the folder chosen.");
    return;
  }
  SetDlgItemText(HWindow, IDC_ROOTDIRECTORY, path.c_str());
  SetDlgItemText(HWindow, IDC_ROOTMESSAGE, RootDirectoryProblem(path).c_str());
}
