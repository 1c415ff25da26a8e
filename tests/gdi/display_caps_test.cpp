// What GetDeviceCaps and GetSystemMetrics report for each display set-up.
#include <gtest/gtest.h>

#include "platform/gdi/display.h"

namespace {

// sizePalette is the SIZEPALETTE value expected. rasterPalette is compared after masking, so other
// RASTERCAPS bits are free to vary.
struct CapsCase {
  const char* name;
  int width, height, depth;
  int sizePalette;
  int rasterPalette;  // RC_PALETTE bit expected
};

class DisplayCaps : public ::testing::TestWithParam<CapsCase> {};

TEST_P(DisplayCaps, ReportsTheConfiguredDisplay) {
  const CapsCase& c = GetParam();
  ConfigureDisplay(c.width, c.height, c.depth);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height);
  // Once for the whole screen and once for a made-up window handle: both DCs must describe the
  // same display.
  for (HWND window : {HWND(nullptr), reinterpret_cast<HWND>(0x10)}) {
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    // Callers find the depth as bits times planes; with planes held at 1 below, BITSPIXEL alone
    // must carry it.
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), c.depth);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), c.sizePalette);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, c.rasterPalette);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
  }
}

// Only the 8-bit display has a settable palette, so it alone expects 256 entries and RC_PALETTE.
INSTANTIATE_TEST_SUITE_P(Depths, DisplayCaps,
                         ::testing::Values(CapsCase{"Mono", 640, 480, 1, 0, 0}, CapsCase{"Vga16", 640, 480, 4, 0, 0},
                                           CapsCase{"Palette256", 800, 600, 8, 256, RC_PALETTE},
                                           CapsCase{"HighColour", 1024, 768, 16, 0, 0},
                                           CapsCase{"TrueColour", 1920, 1080, 24, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayCaps, LogicalInchesFollowTheDisplayRecord) {
  ConfigureDisplay(320, 200, 8);
  TheDisplay().logPixelsX = 120;
  TheDisplay().logPixelsY = 72;
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 120);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(nullptr, dc);
  // The record is shared by the whole program, and the test above expects 96 both ways.
  TheDisplay().logPixelsX = TheDisplay().logPixelsY = 96;
}

// Depth 7 falls back to 24, while width 0 and height -5 are both raised to 1.
TEST(DisplayCaps, UnknownDepthGivesTrueColour) {
  ConfigureDisplay(0, -5, 7);
  EXPECT_EQ(TheDisplay().depth, 24);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1);
}

// Global because the hook is a plain function with no argument to carry a counter; the test zeroes
// it after installing the hook.
int presents = 0;
void CountPresent() { ++presents; }

TEST(DisplayCaps, ReleasingAWindowDcPresents) {
  ConfigureDisplay(16, 16, 24);
  SetPresentHook(CountPresent);
  presents = 0;
  // Releasing the screen's DC must leave the count at 0; only a window's DC presents.
  ReleaseDC(nullptr, GetDC(nullptr));
  EXPECT_EQ(presents, 0);
  HWND window = reinterpret_cast<HWND>(0x20);
  ReleaseDC(window, GetDC(window));
  EXPECT_EQ(presents, 1);
  EXPECT_EQ(ReleaseDC(window, nullptr), 0);
  // Removes the hook so that releases in later tests no longer reach the counter.
  SetPresentHook(nullptr);
}

}  // namespace
