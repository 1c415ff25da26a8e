// The shared settings record with its depth-derived defaults, the saver's own
// options, and loading and saving them through the profile store.
#pragma once

#include <cstdint>
#include <string>

struct Settings {
  int16_t PaletteDisplay;  // never read or written
  int16_t DitherDisplay;
  int16_t DitherPrinter;
  int16_t ColorDisplay;
  int16_t ColorPrinter;
  int16_t WhiteBorder;
  int16_t ShowComments;
  int16_t AutoScale;
  int16_t FillWindow;
  int16_t QuarterPage;
  int16_t SaveOnExit;
  int16_t ZoomFactor;
  int16_t Rotate;
  int16_t JPEGTwoPass;
  int16_t JPEGMaximizeColors;
  int16_t JPEGUseDithering;
  int16_t JPEGUseGreyScale;
  int16_t JPEGBlockSmoothing;
  int16_t JPEGPixelSmoothing;
  int16_t JPEGWriteGIF;
  int16_t SlideShow;
  int16_t Brightness;
  int16_t Contrast;
  int16_t WindowX;
  int16_t WindowY;
  int16_t WindowW;
  int16_t WindowH;
  int16_t FileIndex;
  char DefaultDirectory[160];
  // Beyond the saved record: read from the INI file, never written back.
  int16_t AutoOrient;  // turn photos upright by their EXIF orientation
  int16_t FullResolution;  // store pictures as large as the screen needs, fit them with a box filter
  int16_t ColorProfiles;  // convert pictures with an embedded colour profile to sRGB
};

struct SaverOptions {
  int16_t EnableJPG;
  int16_t EnableGIF;
  int16_t EnableBMP;
  int16_t EnableRND;
  int32_t DelayTime;  // 0..30 seconds
  int16_t EnablePNG;
  int16_t EnableHEIF = 1;  // HEIC, HEIF and AVIF
  int16_t EnableWEBP = 1;
  int16_t EnableJXL = 1;
  // Off by default; shown on true-colour displays only.
  int16_t Transition = 0;         // kTransition...
  int32_t TransitionTime = 1000;  // milliseconds, 0..5000
  int16_t Caption = 0;            // kCaption...
  int16_t Background = 0;         // kBackground...
  int16_t ExcludeDefaults = 1;  // leave NAS thumbnail and recycle folders out
  std::string Exclude = "";     // ';'-separated name patterns the walk leaves out
  // The photo frame's: from the catalogue, once it knows the pictures.
  int16_t Order = 0;          // kOrder...; shuffle when only EnableRND says so
  int16_t Favourites = 0;     // only pictures rated MinRating stars or more
  int16_t MinRating = 4;      // 1..5
  int16_t PortraitPairs = 0;  // two portraits side by side on a landscape screen
  int16_t Clock = 0;          // kClock...
  int16_t Videos = 0;           // clips walked and shown as pictures
  int32_t VideoSeconds = 30;    // the most of a clip shown, 1..600 seconds
  int16_t LivePhotos = 1;       // a motion photo's or Live Photo's clip plays as it arrives
};

// Ken Burns: a cross-fade, then a slow zoom and pan while the picture shows.
enum : int16_t { kTransitionNone = 0, kTransitionCrossFade = 1, kTransitionKenBurns = 2 };
enum : int16_t { kCaptionNone = 0, kCaptionDate = 1, kCaptionName = 2, kCaptionAll = 3 };
enum : int16_t { kBackgroundBorder = 0, kBackgroundBlurred = 1 };
enum : int16_t { kOrderName = 0, kOrderShuffle = 1, kOrderRecent = 2, kOrderOnThisDay = 3 };
enum : int16_t { kClockNone = 0, kClockTime = 1, kClockTimeAndDate = 2 };
// The words of Order, by value ("name", "shuffle", "recent", "on-this-day").
inline constexpr const char* kOrderWords[] = {"name", "shuffle", "recent", "on-this-day"};
// An Order value from its word or its number; -1 for anything else.
int16_t ParseOrder(const char* text);
inline constexpr int32_t kDefaultTransitionTime = 1000;
// Milliseconds of a transition, 0..5000.
int32_t ClampTransitionTime(long milliseconds);

extern Settings gSettings;
extern SaverOptions gSaverOptions;

// The saver options' switches with their keys and defaults: the show reads
// them and the settings dialog edits them through this one table.
struct SaverOptionSwitch {
  const char* key;
  int16_t SaverOptions::*field;
  int16_t defaultValue;
};
inline constexpr SaverOptionSwitch kSaverOptionSwitches[] = {
    {"EnableJPG", &SaverOptions::EnableJPG, 1},
    {"EnableGIF", &SaverOptions::EnableGIF, 1},
    {"EnableBMP", &SaverOptions::EnableBMP, 1},
    {"EnableRND", &SaverOptions::EnableRND, 0},
    {"EnablePNG", &SaverOptions::EnablePNG, 1},
    {"EnableHEIF", &SaverOptions::EnableHEIF, 1},
    {"EnableWEBP", &SaverOptions::EnableWEBP, 1},
    {"EnableJXL", &SaverOptions::EnableJXL, 1},
    {"Transition", &SaverOptions::Transition, kTransitionNone},
    {"Caption", &SaverOptions::Caption, kCaptionNone},
    {"Background", &SaverOptions::Background, kBackgroundBorder},
    {"ExcludeDefaults", &SaverOptions::ExcludeDefaults, 1},
    {"Favourites", &SaverOptions::Favourites, 0},
    {"MinRating", &SaverOptions::MinRating, 4},
    {"PortraitPairs", &SaverOptions::PortraitPairs, 0},
    {"Clock", &SaverOptions::Clock, kClockNone},
    {"Videos", &SaverOptions::Videos, 0},
    {"LivePhotos", &SaverOptions::LivePhotos, 1},
};
const SaverOptionSwitch& SaverOptionSwitchOf(int16_t SaverOptions::*field);
inline constexpr int32_t kDefaultDelayTime = 3;
// Seconds between pictures, 0..30.
int32_t ClampDelayTime(long seconds);
inline constexpr int32_t kDefaultVideoSeconds = 30;
// Seconds of a clip at most, 1..600.
int32_t ClampVideoSeconds(long seconds);

void LoadSettings(const char* applicationName, Settings* settings);
// The text of StartAfterMinutes, the watcher's idle time ("5" when the key
// is absent); the watcher checks it. Settles the INI file's name, as
// LoadSettings does, without its import and registration.
inline constexpr int16_t kDefaultStartAfterMinutes = 5;
std::string ReadStartAfterMinutes(const char* applicationName);
// The text of any key of the INI file (or given for the run), fallback when
// it is absent;
// the INI file's name settled as above.
std::string ReadSettingText(const char* applicationName, const char* key, const char* fallback);
// Whether the user set the key (in the INI file or for the run).
bool SettingGiven(const char* applicationName, const char* key);
// The watcher's lock: LockAfterMinutes after the show's start (0 = never,
// up to a day, checked as StartAfterMinutes is), and LockOnSleep (0 or 1;
// absent or another value: on exactly when LockAfterMinutes is set).
inline constexpr int16_t kDefaultLockAfterMinutes = 0;
int SaveSettings(Settings* settings);
void SaveSettingsOnExit(Settings* settings);
// Reads the switches of the table, DelayTime and VideoSeconds (clamped) and
// Exclude; of Transition, TransitionTime, Caption, Background and Clock a
// value outside its range is read as its default (the time and MinRating
// clamped). Order, when given, decides EnableRND (every order but name
// shuffles); without it EnableRND decides between name and shuffle.
void ReadSaverOptions(SaverOptions* options);
