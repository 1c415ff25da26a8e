// Building the show window: the saver options, the root directory with its
// backslash, the walk, and the border brush of the window class.
#include "show_fixture.h"

namespace {

struct RootCase {
  const char* name;
  const char* suffix;  // added to the pictures folder
};

class RootTest : public ShowTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootTest, WalksTheRootDirectoryWithOrWithoutItsBackslash) {
  WriteSolidBmp(pictures / "a.bmp", 20, 10, 255, 0, 0);
  std::filesystem::create_directories(pictures / "sub");
  WriteSolidBmp(pictures / "sub" / "b.bmp", 20, 10, 255, 0, 0);
  // The suffix lands directly after the folder, so the two cases write the root as "pictures" and
  // "pictures\"; EnableRND=0 goes with the fixed first path expected below.
  std::ofstream(home / "Pivora.INI") << "[Pivora]\r\nRootDirectory=" << pictures.string() << GetParam().suffix
                                     << "\r\nEnableRND=0\r\nDelayTime=7\r\n";
  LoadSettings("Pivora", &gSettings);
  // A non-zero start, so that the 0 expected after construction shows the constructor cleared it.
  LastShownTime = 99;
  SaverWindow w(nullptr, "Pivora");
  EXPECT_EQ(LastShownTime, 0);
  EXPECT_EQ(gSaverOptions.DelayTime, 7);
  // One file in the root and one in "sub": a count of 2 needs the walk to enter subfolders.
  ASSERT_EQ(gPictureList.Count(), 2);
  // Both cases must give the same path, with exactly one backslash between root and name.
  EXPECT_EQ(std::string(gPictureList.Advance()), pictures.string() + "\\a.bmp");
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Roots, RootTest,
                         ::testing::Values(RootCase{"no_backslash", ""}, RootCase{"backslash", "\\"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BorderCase {
  const char* name;
  const char* line;
  // An index for GetStockObject, not a handle.
  int stockBrush;
};

class BorderTest : public ShowTest, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(BorderTest, WindowClassBackgroundIsTheBorderColour) {
  WriteIni(GetParam().line);
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  EXPECT_EQ(w.HWindow->className, "WindowsScreenSaverClass");
  // Stock objects are shared, so comparing handles is enough.
  EXPECT_EQ(w.HWindow->windowClass.hbrBackground, GetStockObject(GetParam().stockBrush));
}

INSTANTIATE_TEST_SUITE_P(Borders, BorderTest,
                         ::testing::Values(BorderCase{"white", "WhiteBorder=1\r\n", WHITE_BRUSH},
                                           BorderCase{"black", "WhiteBorder=0\r\n", BLACK_BRUSH}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
