// Each display depth: fills and device-independent rows (24-bit colours and
// 8-bit palette-relative indices) show the colours worked out by hand for
// that depth's nearest-colour rule.
#include <gtest/gtest.h>

#include "gdi_test_util.h"

namespace {

// The 24-bit row: red, an orange-brown, an off-white and blue.
const uint8_t kBgrRow[] = {0, 0, 255, 50, 100, 200, 240, 250, 250, 255, 0, 0};
// The palette of the palette-relative row, which shows entries 3, 0, 1, 2.
const PALETTEENTRY kEntries[4] = {{0, 0, 255, 0}, {255, 255, 0, 0}, {10, 20, 30, 0}, {255, 255, 255, 0}};
const uint8_t kIndexRow[] = {3, 0, 1, 2};

struct DepthCase {
  const char* name;
  int depth;
  Rgb rgbRow[4];
  Rgb paletteRow[4];
};

const DepthCase kCases[] = {
    // 1 bit: white when r + g + b is above 382.
    {"Mono", 1, {{0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}},
     {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}}},
    // 16 VGA colours: (200,100,50) is nearest dark yellow, (250,250,240) white.
    {"Vga16", 4, {{255, 0, 0}, {128, 128, 0}, {255, 255, 255}, {0, 0, 255}},
     {{255, 255, 255}, {0, 0, 255}, {255, 255, 0}, {0, 0, 0}}},
    // 256 colours: the statics give dark yellow and cream; the palette's
    // (10,20,30) takes a free slot.
    {"Palette256", 8, {{255, 0, 0}, {128, 128, 0}, {255, 251, 240}, {0, 0, 255}},
     {{255, 255, 255}, {0, 0, 255}, {255, 255, 0}, {10, 20, 30}}},
    // RGB565, widened by repeating the high bits.
    {"HighColour", 16, {{255, 0, 0}, {206, 101, 49}, {255, 251, 247}, {0, 0, 255}},
     {{255, 255, 255}, {0, 0, 255}, {255, 255, 0}, {8, 20, 24}}},
    {"TrueColour", 24, {{255, 0, 0}, {200, 100, 50}, {250, 250, 240}, {0, 0, 255}},
     {{255, 255, 255}, {0, 0, 255}, {255, 255, 0}, {10, 20, 30}}},
};

class DrawDepth : public ::testing::TestWithParam<DepthCase> {
 protected:
  void SetUp() override {
    ConfigureDisplay(8, 6, GetParam().depth);
    dc = GetDC(nullptr);
  }
  void TearDown() override { ReleaseDC(nullptr, dc); }
  HDC dc = nullptr;
};

TEST_P(DrawDepth, FillRectCoversRightAndBottomExclusive) {
  RECT all{-5, -5, 100, 100};
  ASSERT_EQ(FillRect(dc, &all, GetStockObject(WHITE_BRUSH)), 1);
  RECT inner{1, 1, 3, 3};
  ASSERT_EQ(FillRect(dc, &inner, GetStockObject(BLACK_BRUSH)), 1);
  RECT none{0, 0, 8, 6};
  ASSERT_EQ(FillRect(dc, &none, GetStockObject(NULL_BRUSH)), 1);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
      const bool black = x >= 1 && x < 3 && y >= 1 && y < 3;
      EXPECT_EQ(ScreenPixel(x, y), (black ? Rgb{0, 0, 0} : Rgb{255, 255, 255}));
    }
  }
}

TEST_P(DrawDepth, TrueColourRowShowsNearestDeviceColours) {
  DibInfo info = RowInfo(4, 24);
  ASSERT_EQ(SetDIBitsToDevice(dc, 2, 4, 4, 1, 0, 0, 0, 1, kBgrRow, info.get(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(ScreenPixel(1, 4), (Rgb{0, 0, 0}));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ScreenPixel(2 + i, 4), GetParam().rgbRow[i]);
  }
  EXPECT_EQ(ScreenPixel(6, 4), (Rgb{0, 0, 0}));
}

TEST_P(DrawDepth, PaletteRelativeRowShowsThePalettesEntries) {
  PaletteBlock block;
  block.count = 4;
  std::copy(kEntries, kEntries + 4, block.entries);
  HPALETTE palette = CreatePalette(block.get());
  ASSERT_NE(palette, nullptr);
  ASSERT_NE(SelectPalette(dc, palette, FALSE), nullptr);
  RealizePalette(dc);
  DibInfo info = PaletteRowInfo(4);
  ASSERT_EQ(SetDIBitsToDevice(dc, 0, 5, 4, 1, 0, 0, 0, 1, kIndexRow, info.get(), DIB_PAL_COLORS), 1);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ScreenPixel(i, 5), GetParam().paletteRow[i]);
  }
  DeleteObject(palette);
}

// A row starting left of the screen and running past its right edge is cut
// at both; nothing lands on the next row.
TEST_P(DrawDepth, RowsAreClippedToTheScreen) {
  uint8_t row[12 * 3];
  for (int i = 0; i < 12; ++i) row[3 * i] = row[3 * i + 1] = row[3 * i + 2] = 255;
  DibInfo info = RowInfo(12, 24);
  SetDIBitsToDevice(dc, -2, 5, 12, 1, 0, 0, 0, 1, row, info.get(), DIB_RGB_COLORS);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(ScreenPixel(x, 5), (Rgb{255, 255, 255})) << x;
  for (int x = 0; x < 8; ++x) EXPECT_EQ(ScreenPixel(x, 4), (Rgb{0, 0, 0})) << x;
}

INSTANTIATE_TEST_SUITE_P(Depths, DrawDepth, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bottom-up rows: a two-row DIB puts its first stored row at the bottom.
TEST(DibRows, FirstStoredRowIsTheBottomOne) {
  ConfigureDisplay(2, 2, 24);
  HDC dc = GetDC(nullptr);
  DibInfo info = RowInfo(2, 1);
  info.header.biHeight = 2;
  const uint8_t quads[] = {0, 0, 0, 0, 255, 255, 255, 0};  // 0 black, 1 white
  std::memcpy(info.table, quads, sizeof quads);
  const uint8_t bits[] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};  // rows of 4 bytes
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, info.get(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(ScreenPixel(0, 1), (Rgb{255, 255, 255}));
  EXPECT_EQ(ScreenPixel(1, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(ScreenPixel(0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(ScreenPixel(1, 0), (Rgb{255, 255, 255}));
  ReleaseDC(nullptr, dc);
}

TEST(DibRows, BadDescriptionsDrawNothing) {
  ConfigureDisplay(4, 1, 24);
  HDC dc = GetDC(nullptr);
  const uint8_t bits[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  struct Bad {
    const char* name;
    int width, height, bitCount;
    DWORD compression;
  } cases[] = {{"ZeroWidth", 0, 1, 24, BI_RGB}, {"NegativeWidth", -4, 1, 24, BI_RGB}, {"ZeroHeight", 4, 0, 24, BI_RGB},
               {"Compressed", 4, 1, 8, BI_RLE8}, {"OddDepth", 4, 1, 7, BI_RGB}};
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.name);
    DibInfo info = RowInfo(b.width, b.bitCount);
    info.header.biHeight = b.height;
    info.header.biCompression = b.compression;
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 1, 0, 0, 0, 1, bits, info.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(ScreenPixel(0, 0), (Rgb{0, 0, 0}));
  }
  ReleaseDC(nullptr, dc);
}

}  // namespace
