// Defaults of the record for each display depth, and the INI file read over
// them.
#include "settings_fixture.h"
#include "settings/run_settings.h"

namespace {

// One display depth in bits per pixel and the four defaults expected to follow from it.
struct DepthCase {
  const char* name;
  int depth;
  int16_t palette, dither, color, maximize;
};

// SettingsTest already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class Defaults : public SettingsTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(Defaults, DerivedFromDepthAndNoIniFile) {
  const DepthCase& c = GetParam();
  // Has to precede LoadSettings, which derives the defaults from the display configured at that
  // moment.
  ConfigureDisplay(800, 600, c.depth);
  // Taken before loading, as it is both the expected DefaultDirectory and the proof that loading
  // leaves the current directory alone.
  const std::string before = GetCurrentDirectory();
  Settings s;
  LoadSettings("Pivora", &s);
  EXPECT_EQ(s.PaletteDisplay, c.palette);
  EXPECT_EQ(s.DitherDisplay, c.dither);
  EXPECT_EQ(s.ColorDisplay, c.color);
  EXPECT_EQ(s.JPEGMaximizeColors, c.maximize);
  EXPECT_EQ(s.WindowW, 800);
  EXPECT_EQ(s.WindowH, 600);
  // The fixed defaults of the table.
  const int16_t fixed[] = {s.DitherPrinter, s.ColorPrinter, s.WhiteBorder, s.ShowComments, s.AutoScale,
                           s.FillWindow, s.QuarterPage, s.SaveOnExit, s.ZoomFactor, s.Rotate, s.JPEGTwoPass,
                           s.JPEGUseDithering, s.JPEGUseGreyScale, s.JPEGBlockSmoothing, s.JPEGPixelSmoothing,
                           s.JPEGWriteGIF, s.SlideShow, s.Brightness, s.Contrast, s.WindowX, s.WindowY,
                           s.FileIndex};
  // Matched to the list above by position, so a field added to one must be added at the same place
  // in the other. Index 8 is ZoomFactor with 1, index 16 is SlideShow with 10, and a failure
  // prints that index.
  const int16_t want[] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 10, 5, 5, 0, 0, 0};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(fixed[i], want[i]) << "field " << i;
  EXPECT_EQ(std::string(s.DefaultDirectory), before);
  EXPECT_EQ(GetCurrentDirectory(), before);
}

// Dithering is on at 1 and 4 bits, the palette only at 8, colour from 4 bits up, and maximised
// JPEG colours at 16 and 24.
INSTANTIATE_TEST_SUITE_P(Depths, Defaults,
                         ::testing::Values(DepthCase{"mono", 1, 0, 1, 0, 0}, DepthCase{"colours16", 4, 0, 1, 1, 0},
                                           DepthCase{"palette", 8, 1, 0, 1, 0}, DepthCase{"hicolor", 16, 0, 0, 1, 1},
                                           DepthCase{"truecolor", 24, 0, 0, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class LoadOver : public SettingsTest {};

TEST_F(LoadOver, IniOverridesButPaletteDisplayStays) {
  ConfigureDisplay(640, 480, 8);
  // The lower-case section and key must still match. PaletteDisplay=0 has to lose against the 1
  // that depth 8 gives, "abc" has no digits and ends at the default 1, and "3x" counts as its
  // leading 3.
  Write("home/Pivora.INI", "[pivora]\nditherdisplay=1\nPaletteDisplay=0\nZoomFactor=abc\nRotate=3x\n");
  Settings s;
  LoadSettings("Pivora", &s);
  EXPECT_EQ(s.PaletteDisplay, 1);
  EXPECT_EQ(s.DitherDisplay, 1);
  EXPECT_EQ(s.ZoomFactor, 1);
  EXPECT_EQ(s.Rotate, 3);
}

// AutoOrient and FullResolution lie outside the saved record: their defaults
// (both on) unless the INI file says otherwise.
TEST_F(LoadOver, ExtraSwitchesDefaultAndAreRead) {
  struct Case {
    const char* ini;
    int autoOrient, fullResolution;
  };
  // Each switch is turned off in one case while the other stays on, which shows that they are read
  // independently.
  for (const Case& c : {Case{"[Pivora]\n", 1, 1}, Case{"[Pivora]\nAutoOrient=0\nFullResolution=1\n", 0, 1},
                        Case{"[Pivora]\nFullResolution=0\n", 1, 0}}) {
    SCOPED_TRACE(c.ini);
    Write("home/Pivora.INI", c.ini);
    Settings s;
    LoadSettings("Pivora", &s);
    EXPECT_EQ(s.AutoOrient, c.autoOrient);
    EXPECT_EQ(s.FullResolution, c.fullResolution);
  }
}

TEST_F(LoadOver, IniFoundInCurrentDirectoryIsUsedByFullPath) {
  // The file is placed in the work folder and not in home, so finding it depends on the current
  // directory.
  Write("work/Pivora.INI", "[Pivora]\nBrightness=7\n");
  Settings s;
  LoadSettings("Pivora", &s);
  EXPECT_EQ(s.Brightness, 7);
  // The stored name must be absolute with a drive letter, so that it still names the same file if
  // the current directory changes.
  EXPECT_EQ(std::string(gIniFileName), FullDosPath("Pivora.INI"));
  EXPECT_EQ(gIniFileName[1], ':');
}

}  // namespace

// A key the user set, in the file or for the run, is told from one left out
// (an empty value is set too), so that a default may depend on it.
TEST_F(LoadOver, SettingGivenTellsAnAbsentKeyFromASetOne) {
  Write("home/Pivora.INI", "[Pivora]\nClock=0\nCaption=\n");
  EXPECT_TRUE(SettingGiven("Pivora", "Clock"));
  EXPECT_TRUE(SettingGiven("Pivora", "Caption"));
  EXPECT_FALSE(SettingGiven("Pivora", "PortraitPairs"));
  EXPECT_EQ(ReadSettingText("Pivora", "Clock", "1"), "0");
  EXPECT_EQ(ReadSettingText("Pivora", "PortraitPairs", "fallback"), "fallback");
  SetRunSetting("PortraitPairs", "1");
  EXPECT_TRUE(SettingGiven("Pivora", "PortraitPairs"));
  ClearRunSettings();
}
