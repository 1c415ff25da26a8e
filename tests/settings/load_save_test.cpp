// The stored working directory at load, and what shut-down writes.
#include "platform/window/window.h"
#include "settings_fixture.h"

namespace {

// Checks how a settings record is loaded and stored. LoadSettings must move to the
// DefaultDirectory read from the INI file, judged by the current drive and by the directory each
// drive keeps for itself. SaveSettings and SaveSettingsOnExit must write the record back, judged
// by the INI text and by the fields they update.
struct DirectoryCase {
  const char* name;
  const char* stored;
  int wantDrive;              // 2 = C:, 3 = D:
  const char* wantDDirectory;  // D:'s own current directory afterwards
};

class StoredDirectory : public SettingsTest, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(StoredDirectory, MovesDriveAndDirectory) {
  const DirectoryCase& c = GetParam();
  Write("home/Pivora.INI", std::string("[Pivora]\nDefaultDirectory=") + c.stored + "\n");
  const std::string start = GetCurrentDirectory();
  Settings s;
  LoadSettings("Pivora", &s);
  // The text is kept as typed, even where the move fails.
  EXPECT_STREQ(s.DefaultDirectory, c.stored);
  EXPECT_EQ(GetCurrentDrive(), c.wantDrive);
  // A drive's own directory can be read here only while that drive is current, so the test visits
  // D: and then C:.
  ASSERT_TRUE(SetCurrentDrive(3));
  EXPECT_EQ(GetCurrentDirectory(), c.wantDDirectory);
  ASSERT_TRUE(SetCurrentDrive(2));
  EXPECT_EQ(GetCurrentDirectory(), start);  // C: keeps its own directory in every case
}

// Drive and folder can fail apart: with a missing folder the drive still changes to D:, whose
// directory stays at the root. With a missing drive or no letter, nothing moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDirectory,
    ::testing::Values(DirectoryCase{"drive_and_folder", "D:\\PICS", 3, "D:\\PICS"},
                      DirectoryCase{"lower_case_letter", "d:\\pics", 3, "D:\\pics"},
                      DirectoryCase{"missing_drive", "Q:\\PICS", 2, "D:\\"},
                      DirectoryCase{"missing_folder", "D:\\NONE", 3, "D:\\"},
                      DirectoryCase{"no_drive_letter", "\\PICS", 2, "D:\\"}),
    [](const auto& info) { return std::string(info.param.name); });

// 3 + 97 makes 100 characters, of which the record keeps the first 79.
TEST_F(StoredDirectory, LongValueReadAs79Characters) {
  const std::string hundred = "D:\\" + std::string(97, 'x');
  Write("home/Pivora.INI", "[Pivora]\nDefaultDirectory=" + hundred + "\n");
  Settings s;
  LoadSettings("Pivora", &s);
  EXPECT_EQ(std::string(s.DefaultDirectory), hundred.substr(0, 79));
  EXPECT_EQ(GetCurrentDrive(), 3);  // the drive exists; the folder does not
}

class ShutDown : public SettingsTest {
 protected:
  // Numbers the fields from 1 in the order they are saved, so a swapped or missing key shows in
  // the file: ZoomFactor is the eleventh and gets 11. SaveOnExit, the tenth, is then replaced by
  // the argument.
  Settings Record(int16_t saveOnExit) {
    Settings s{};
    int16_t* fields[] = {&s.DitherDisplay, &s.DitherPrinter, &s.ColorDisplay, &s.ColorPrinter, &s.WhiteBorder,
                         &s.ShowComments, &s.AutoScale, &s.FillWindow, &s.QuarterPage, &s.SaveOnExit,
                         &s.ZoomFactor, &s.Rotate, &s.JPEGTwoPass, &s.JPEGMaximizeColors, &s.JPEGUseDithering,
                         &s.JPEGUseGreyScale, &s.JPEGBlockSmoothing, &s.JPEGPixelSmoothing, &s.JPEGWriteGIF,
                         &s.SlideShow, &s.Brightness, &s.Contrast, &s.WindowX, &s.WindowY, &s.WindowW,
                         &s.WindowH, &s.FileIndex};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = static_cast<int16_t>(i + 1);
    s.SaveOnExit = saveOnExit;
    s.PaletteDisplay = 99;
    s.AutoOrient = 99;  // outside the saved record: never written
    s.FullResolution = 99;
    return s;
  }
};

TEST_F(ShutDown, SaveOnExitZeroWritesNothing) {
  Settings s = Record(0);
  SaveSettingsOnExit(&s);
  EXPECT_FALSE(Exists("home/Pivora.INI"));
}

TEST_F(ShutDown, SaveOnExitOneWritesAllKeysInTableOrder) {
  // Not 1 but -1, to show that another nonzero value also means save, and that it is written
  // unchanged.
  Settings s = Record(-1);
  // Record leaves DefaultDirectory empty, so the D:\PICS expected in the file must come from the
  // current directory at the time of saving.
  ASSERT_TRUE(ChangeDirectory("D:\\PICS"));
  ASSERT_TRUE(SetCurrentDrive(3));
  SaveSettingsOnExit(&s);
  // No window is active in this test, so the rectangle is kept as it was.
  EXPECT_EQ(Read("home/Pivora.INI"),
            "[Pivora]\nDitherDisplay=1\nDitherPrinter=2\nColorDisplay=3\nColorPrinter=4\nWhiteBorder=5\n"
            "ShowComments=6\nAutoScale=7\nFillWindow=8\nQuarterPage=9\nSaveOnExit=-1\nZoomFactor=11\n"
            "Rotate=12\nJPEGTwoPass=13\nJPEGMaximizeColors=14\nJPEGUseDithering=15\nJPEGUseGreyScale=16\n"
            "JPEGBlockSmoothing=17\nJPEGPixelSmoothing=18\nJPEGWriteGIF=19\nSlideShow=20\nBrightness=21\n"
            "Contrast=22\nWindowX=23\nWindowY=24\nWindowW=25\nWindowH=26\nFileIndex=27\n"
            "DefaultDirectory=D:\\PICS\n");
  EXPECT_STREQ(s.DefaultDirectory, "D:\\PICS");
}

TEST_F(ShutDown, RewritesExistingKeysInPlace) {
  Write("home/Pivora.INI", "; mine\n[PIVORA]\nzoomfactor=4\nOwnKey=x\n");
  Settings s = Record(1);
  SaveSettings(&s);
  const std::string text = Read("home/Pivora.INI");
  // Section and key are matched without regard to case and keep their spelling, the comment and
  // the foreign key stay, and missing keys follow after them. Only the start of the text is
  // compared.
  EXPECT_EQ(text.rfind("; mine\n[PIVORA]\nzoomfactor=11\nOwnKey=x\nDitherDisplay=1\n", 0), 0u) << text;
}

TEST_F(ShutDown, ActiveWindowRectangleIsRecorded) {
  WindowCreateInfo info;
  info.x = 10;
  info.y = 20;
  info.width = 300;
  info.height = 200;
  HWND window = CreateWindowObject(info);
  ASSERT_NE(window, nullptr);
  SetActiveWindow(window);
  // Record puts 23 to 26 into the rectangle, so the values checked below can only come from the
  // active window.
  Settings s = Record(1);
  SaveSettings(&s);
  DestroyWindow(window);
  EXPECT_EQ(s.WindowX, 10);
  EXPECT_EQ(s.WindowY, 20);
  EXPECT_EQ(s.WindowW, 300);
  EXPECT_EQ(s.WindowH, 200);
  char text[80];
  GetPrivateProfileString("Pivora", "WindowW", "", text, 80, "Pivora.INI");
  EXPECT_STREQ(text, "300");
}

}  // namespace
