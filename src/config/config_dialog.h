// The settings dialog of Configure mode: root directory (typed or chosen with
// Browse), delay, picture types, random order, password and the picture
// options, read from the profile store when it opens and written back on OK.
// It never touches the Settings record.
#pragma once

#include <string>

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
  IDC_AUTOORIENT = 111,
  IDC_FULLRESOLUTION = 112,
  IDC_BROWSE = 113,
  IDC_ROOTMESSAGE = 114,  // why the root directory cannot be stored; empty when it can
  IDC_TRANSITION = 115,
  IDC_TRANSITIONTIME = 116,
  IDC_CAPTION = 117,
  IDC_BACKGROUND = 118,
  IDC_ENABLEHEIF = 120,
  IDC_ENABLEWEBP = 121,
  IDC_ENABLEJXL = 122,
  IDC_STARTAUTOMATICALLY = 123,  // the watcher at login: its unit and autostart entry
  IDC_STARTAFTER = 124,
  // The Show section: what the catalogue makes possible.
  IDC_ORDER = 125,
  IDC_FAVOURITES = 126,
  IDC_MINRATING = 127,
  IDC_PORTRAITPAIRS = 128,
  IDC_CLOCK = 129,
  IDC_LOCKAFTER = 130,  // the watcher locks this long after the show started
};

// The show reads RootDirectory through an 80-byte buffer.
inline constexpr size_t kMaxRootDirectory = 79;

// Shown in the password field while a stored password exists: the password
// itself is never shown or kept in clear. DEL characters cannot be typed.
inline constexpr char kPasswordPlaceholder[] = "\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f";

class ConfigDialog : public TDialog {
 public:
  ConfigDialog(TWindowsObject* parent, const char* templateName);
  void SetupWindow() override;  // fills the controls
  // Stores the controls' values, then closes; but when the root directory
  // cannot be stored as typed, says why in control 114, stores nothing and
  // stays open.
  void Ok() override;
  LRESULT DefWndProc(UINT message, WPARAM wParam, LPARAM lParam) override;  // Browse

 private:
  void Browse();
};

// "%ld" over a starting value of 3, clamped to 0..30, as OK reads the delay.
int32_t ParseDelayText(const char* text);
// A number typed in a field, clamped to min..max; fallback when it holds none.
int32_t ParseNumberText(const char* text, int32_t fallback, int32_t min, int32_t max);
// Why a root directory (DOS path) typed in the field cannot be stored, for
// the user to read; empty when it can. An empty field is never a problem.
std::string RootDirectoryProblem(const std::string& path);
