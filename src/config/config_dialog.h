// The settings dialog of Configure mode: root directory, delay, picture
// types, random order and password, read from the profile store when it
// opens and written back on OK. It never touches the Settings record.
#pragma once

#include "platform/dialog/dialog.h"

enum : int {
  IDC_ROOTDIRECTORY = 101,
  IDC_DELAYTIME = 104,
  IDC_ENABLEJPG = 105,
  IDC_ENABLEGIF = 106,
  IDC_ENABLEBMP = 107,
  IDC_ENABLERND = 108,
  IDC_ENABLEPNG = 109,
  IDC_PASSWORD = 110,
};

// Shown in the password field while a stored password exists: the password
// itself is never shown or kept in clear. DEL characters cannot be typed.
inline constexpr char kPasswordPlaceholder[] = "\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f";

class ConfigDialog : public TDialog {
 public:
  ConfigDialog(TWindowsObject* parent, const char* templateName);
  void SetupWindow() override;  // fills the controls
  void Ok() override;           // stores the controls' values, then closes
};

// "%ld" over a starting value of 3, clamped to 0..30, as OK reads the delay.
int32_t ParseDelayText(const char* text);
