// The settings record: defaults from the display, loading over them from the
// INI file, moving to the stored working directory, saving at shut-down, and
// the saver's own options.
#include "settings/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/dos.h"
#include "platform/windows.h"
#include "settings/import_and_register.h"
#include "settings/profile_store.h"
#include "settings/run_settings.h"

// Builds the settings record in layers and writes part of it back. LoadSettings fills the
// defaults, settles the INI file's name, lays the stored values over the defaults and moves to the
// stored directory before the import and registration run. SaveSettings writes the table's keys
// and the directory through the same profile store. SaveSettings and ReadSaverOptions use the
// global application and INI names without setting them, so LoadSettings or one of the text
// readers must have run first.
Settings gSettings;
SaverOptions gSaverOptions;

namespace {

// The member pointer lets one table drive both loading and saving: a key added there is read at
// start-up and written by SaveSettings.
struct IntKey {
  const char* name;
  int16_t Settings::*field;
};

// The INI keys of the record in table order; PaletteDisplay has none.
const IntKey kKeys[] = {
    {"DitherDisplay", &Settings::DitherDisplay},
    {"DitherPrinter", &Settings::DitherPrinter},
    {"ColorDisplay", &Settings::ColorDisplay},
    {"ColorPrinter", &Settings::ColorPrinter},
    {"WhiteBorder", &Settings::WhiteBorder},
    {"ShowComments", &Settings::ShowComments},
    {"AutoScale", &Settings::AutoScale},
    {"FillWindow", &Settings::FillWindow},
    {"QuarterPage", &Settings::QuarterPage},
    {"SaveOnExit", &Settings::SaveOnExit},
    {"ZoomFactor", &Settings::ZoomFactor},
    {"Rotate", &Settings::Rotate},
    {"JPEGTwoPass", &Settings::JPEGTwoPass},
    {"JPEGMaximizeColors", &Settings::JPEGMaximizeColors},
    {"JPEGUseDithering", &Settings::JPEGUseDithering},
    {"JPEGUseGreyScale", &Settings::JPEGUseGreyScale},
    {"JPEGBlockSmoothing", &Settings::JPEGBlockSmoothing},
    {"JPEGPixelSmoothing", &Settings::JPEGPixelSmoothing},
    {"JPEGWriteGIF", &Settings::JPEGWriteGIF},
    {"SlideShow", &Settings::SlideShow},
    {"Brightness", &Settings::Brightness},
    {"Contrast", &Settings::Contrast},
    {"WindowX", &Settings::WindowX},
    {"WindowY", &Settings::WindowY},
    {"WindowW", &Settings::WindowW},
    {"WindowH", &Settings::WindowH},
    {"FileIndex", &Settings::FileIndex},
};

void PutCurrentDirectory(Settings* s) {
  std::snprintf(s->DefaultDirectory, sizeof s->DefaultDirectory, "%s", GetCurrentDirectory().c_str());
}

void SetDefaults(Settings* s) {
  HDC screen = GetDC(nullptr);
  const int depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  *s = Settings{};
  // The colour defaults follow from bits per pixel times planes. One bit on 4 planes gives depth
  // 4: dithering and colour on, palette and maximized colours off. Depth 8 turns the palette on
  // and dithering off; depth 24 turns maximized colours on instead of the palette.
  s->PaletteDisplay = depth == 8;
  s->DitherDisplay = depth < 8;
  s->DitherPrinter = 1;
  s->ColorDisplay = depth >= 3;
  s->ZoomFactor = 1;
  s->JPEGTwoPass = 1;
  s->JPEGMaximizeColors = depth > 8;
  s->JPEGUseDithering = 1;
  s->SlideShow = 10;
  s->Brightness = 5;
  s->Contrast = 5;
  s->WindowW = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN));
  s->WindowH = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN));
  s->AutoOrient = 1;
  s->FullResolution = 1;
  s->ColorProfiles = 1;
  PutCurrentDirectory(s);
}

// The INI file is used from the current directory or PATH when found there;
// a full path too long for the 80-byte name keeps the bare name.
void SettleIniFileName(const char* applicationName) {
  std::snprintf(gApplicationName, sizeof gApplicationName, "%s", applicationName);
  std::snprintf(gIniFileName, sizeof gIniFileName, "%s.INI", gApplicationName);
  const std::string found = SearchPath(gIniFileName);
  // The name must leave room for its terminator: a found path of 79 characters is taken, one of 80
  // is not.
  if (!found.empty() && found.size() < sizeof gIniFileName) {
    std::snprintf(gIniFileName, sizeof gIniFileName, "%s", found.c_str());
  }
}

void MoveToDefaultDirectory(const Settings* s) {
  // Only a path with a drive letter moves the program; a relative or network path leaves drive and
  // directory alone.
  if (s->DefaultDirectory[1] != ':') return;
  // Drives count from A as 0, so "d:\pics" gives 'D' and drive 3.
  const int letter = std::toupper(static_cast<unsigned char>(s->DefaultDirectory[0]));
  SetCurrentDrive(letter - 'A');  // a missing drive leaves the current one
  ChangeDirectory(s->DefaultDirectory);
}

}  // namespace

void LoadSettings(const char* applicationName, Settings* settings) {
  SetDefaults(settings);
  SettleIniFileName(applicationName);
  for (const IntKey& key : kKeys) {
    // The value already in the record is the fallback, so the defaults must be set first. Text
    // without a leading number keeps the default, and "70000" is clamped to 32767.
    settings->*key.field = ProfileStore::ReadInt(key.name, settings->*key.field, IniFile);
  }
  // ReadString fills up to 80 bytes, and its default here is the record's own field, so a separate
  // buffer keeps source and destination apart.
  char directory[80];
  ProfileStore::ReadString("DefaultDirectory", settings->DefaultDirectory, directory, IniFile);
  std::snprintf(settings->DefaultDirectory, sizeof settings->DefaultDirectory, "%s", directory);
  settings->AutoOrient = ProfileStore::ReadInt("AutoOrient", settings->AutoOrient, IniFile);
  settings->FullResolution = ProfileStore::ReadInt("FullResolution", settings->FullResolution, IniFile);
  settings->ColorProfiles = ProfileStore::ReadInt("ColorProfiles", settings->ColorProfiles, IniFile);
  MoveToDefaultDirectory(settings);
  // The import can write DelayTime and the Enable switches to the INI file, so ReadSaverOptions
  // sees them only when called after this.
  ImportLegacySettings();
  RegisterFileTypes();
}

namespace {

// A default no file can hold tells an absent key from an empty one.
constexpr char kAbsent[] = "\x01";

}  // namespace

std::string ReadSettingText(const char* applicationName, const char* key, const char* fallback) {
  SettleIniFileName(applicationName);
  char text[80];
  ProfileStore::ReadString(key, kAbsent, text, IniFile);
  // A key that is present but empty returns empty text, not the fallback. The fallback must not be
  // null, since a string is built from it.
  return std::strcmp(text, kAbsent) == 0 ? fallback : text;
}

bool SettingGiven(const char* applicationName, const char* key) {
  // The marker comes back only for an absent key, so a key set to nothing still counts as given.
  return ReadSettingText(applicationName, key, kAbsent) != kAbsent;
}

std::string ReadStartAfterMinutes(const char* applicationName) {
  return ReadSettingText(applicationName, "StartAfterMinutes", std::to_string(kDefaultStartAfterMinutes).c_str());
}

// With no active window the record keeps the rectangle it holds.
int SaveSettings(Settings* settings) {
  RECT rect;
  HWND active = GetActiveWindow();
  if (active && GetWindowRect(active, &rect)) {
    settings->WindowX = static_cast<int16_t>(rect.left);
    settings->WindowY = static_cast<int16_t>(rect.top);
    settings->WindowW = static_cast<int16_t>(rect.right - rect.left);
    settings->WindowH = static_cast<int16_t>(rect.bottom - rect.top);
  }
  // One rewrite of the file for all the keys, not one per key.
  HoldProfileWrites(gIniFileName);
  for (const IntKey& key : kKeys) ProfileStore::WriteInt(key.name, settings->*key.field, IniFile);
  PutCurrentDirectory(settings);
  const int written = ProfileStore::WriteString("DefaultDirectory", settings->DefaultDirectory, IniFile);
  // Null section, key and text make the Win32 call that flushes the INI file, so it must follow
  // the last write. The result is the directory write's, or 0 when the flush fails.
  return WritePrivateProfileString(nullptr, nullptr, nullptr, gIniFileName) ? written : 0;
}

void SaveSettingsOnExit(Settings* settings) {
  // SaveOnExit defaults to 0, so nothing is saved here until the key turns it on.
  if (settings->SaveOnExit) SaveSettings(settings);
}

const SaverOptionSwitch& SaverOptionSwitchOf(int16_t SaverOptions::*field) {
  for (const SaverOptionSwitch& s : kSaverOptionSwitches)
    if (s.field == field) return s;
  // A field outside the table, such as Order, gets the first entry, so callers should pass only
  // fields the table lists.
  return kSaverOptionSwitches[0];
}

int32_t ClampDelayTime(long seconds) { return static_cast<int32_t>(std::clamp(seconds, 0L, 30L)); }

int32_t ClampVideoSeconds(long seconds) { return static_cast<int32_t>(std::clamp(seconds, 1L, 600L)); }

int32_t ClampTransitionTime(long milliseconds) { return static_cast<int32_t>(std::clamp(milliseconds, 0L, 5000L)); }

int16_t ParseOrder(const char* text) {
  // "Recent" and "2" both give 2, while "02" and empty text give -1.
  for (int16_t i = 0; i < static_cast<int16_t>(std::size(kOrderWords)); ++i)
    if (lstrcmpi(text, kOrderWords[i]) == 0 || (text[0] == '0' + i && text[1] == 0)) return i;
  return -1;
}

void ReadSaverOptions(SaverOptions* options) {
  for (const SaverOptionSwitch& s : kSaverOptionSwitches)
    options->*s.field = ProfileStore::ReadInt(s.key, s.defaultValue, IniFile);
  options->DelayTime = ClampDelayTime(ProfileStore::ReadLong("DelayTime", kDefaultDelayTime, IniFile));
  // A choice this version does not know is off, not something else.
  auto within = [](int16_t value, int16_t last) { return value >= 0 && value <= last ? value : int16_t{0}; };
  // An unknown choice falls to 0 rather than to the nearest: Transition=7 becomes none, where
  // clamping would have picked Ken Burns.
  options->Transition = within(options->Transition, kTransitionKenBurns);
  options->Caption = within(options->Caption, kCaptionAll);
  options->Background = within(options->Background, kBackgroundBlurred);
  options->Clock = within(options->Clock, kClockTimeAndDate);
  options->Favourites = options->Favourites != 0;
  options->PortraitPairs = options->PortraitPairs != 0;
  options->MinRating = std::clamp<int16_t>(options->MinRating, 1, 5);
  char order[80];
  ProfileStore::ReadString("Order", "", order, IniFile);
  const int16_t given = ParseOrder(order);
  // Needs EnableRND from the table loop above. Order=recent with EnableRND=0 sets EnableRND to 1;
  // with no valid Order, EnableRND=1 yields shuffle.
  if (given >= 0) options->EnableRND = given != kOrderName;
  options->Order = given >= 0 ? given : static_cast<int16_t>(options->EnableRND ? kOrderShuffle : kOrderName);
  options->TransitionTime =
      ClampTransitionTime(ProfileStore::ReadLong("TransitionTime", kDefaultTransitionTime, IniFile));
  options->VideoSeconds = ClampVideoSeconds(ProfileStore::ReadLong("VideoSeconds", kDefaultVideoSeconds, IniFile));
  // A list of patterns may be longer than the profile store's 80-byte values.
  char exclude[1024];
  // This read bypasses ReadString, so the run's own value has to be looked up here to keep its
  // precedence over the file.
  const char* run = RunSetting("Exclude");
  if (!run) GetPrivateProfileString(gApplicationName, "Exclude", "", exclude, sizeof exclude, gIniFileName);
  options->Exclude = run ? run : exclude;
}
