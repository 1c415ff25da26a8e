// Device bitmaps and memory DCs: monochrome rows packed and padded as the
// show packs them, blitted as white for set bits and black for clear ones;
// SelectObject handing back what was selected before.
#include <gtest/gtest.h>

#include "gdi_test_util.h"

namespace {

// The parameter is the display's depth. The monochrome source is the same each time, so the runs
// differ only in how its bits become device pixels.
class MonoBlit : public ::testing::TestWithParam<int> {};

// 20 pixels a row: 3 bytes of bits and one byte of padding to the word.
TEST_P(MonoBlit, SetBitsAreWhiteClearBitsBlack) {
  ConfigureDisplay(24, 4, GetParam());
  HDC window = GetDC(nullptr);
  RECT all{0, 0, 24, 4};
  FillRect(window, &all, GetStockObject(BLACK_BRUSH));
  HDC memory = CreateCompatibleDC(window);
  HBITMAP mono = CreateBitmap(20, 2, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(memory, mono);
  // The high bit is the leftmost pixel. Row 0 is F0 0F and the upper half of A0; the FF after it
  // is padding. A reader that took rows as 3 bytes would start row 1 at that FF and show white
  // where black is expected.
  const uint8_t bits[8] = {0xF0, 0x0F, 0xA0, 0xFF, 0x80, 0x00, 0x10, 0xFF};
  EXPECT_EQ(SetBitmapBits(mono, sizeof bits, bits), 8);
  EXPECT_TRUE(BitBlt(window, 2, 1, 20, 2, memory, 0, 0, SRCCOPY));
  const char* rows[2] = {"11110000000011111010", "10000000000000000001"};
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(testing::Message() << "row " << r << " pixel " << i);
      EXPECT_EQ(ScreenPixel(2 + i, 1 + r), (rows[r][i] == '1' ? Rgb{255, 255, 255} : Rgb{0, 0, 0}));
    }
  }
  EXPECT_EQ(ScreenPixel(22, 1), (Rgb{0, 0, 0})) << "nothing beyond the width";
  uint8_t back[16] = {};
  // The count is the bitmap's own size, 2 rows of 4 bytes, not the 16 offered. The comparison
  // covers the padding bytes too, so they must come back as set.
  EXPECT_EQ(GetBitmapBits(mono, sizeof back, back), 8);
  EXPECT_EQ(0, std::memcmp(back, bits, 8));
  // The old bitmap goes back in first, because DeleteObject refuses one that is still selected.
  SelectObject(memory, old);
  DeleteObject(mono);
  DeleteDC(memory);
  ReleaseDC(nullptr, window);
}

INSTANTIATE_TEST_SUITE_P(Depths, MonoBlit, ::testing::Values(1, 4, 8, 16, 24));

// Compatible bitmaps take the display's format with rows padded to 2 bytes.
TEST(CompatibleBitmap, RowsArePaddedToWords) {
  // bytes is the size of one padded row: 5 pixels at 4 bits are 20 bits, so 3 bytes padded to 4; 3
  // pixels at 24 bits are 9 bytes padded to 10.
  struct Case {
    int depth, width;
    LONG bytes;
  } cases[] = {{1, 13, 2}, {4, 5, 4}, {8, 3, 4}, {16, 3, 6}, {24, 3, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    ConfigureDisplay(8, 8, c.depth);
    HDC dc = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, c.width, 1);
    std::vector<uint8_t> ones(64, 0xFF);
    // Offers far more than a row holds; both calls must stop at the bitmap's size and report that.
    EXPECT_EQ(SetBitmapBits(bitmap, 64, ones.data()), c.bytes);
    EXPECT_EQ(GetBitmapBits(bitmap, 64, ones.data()), c.bytes);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, dc);
  }
}

TEST(SelectObject, ReturnsThePreviousObjectOfThatKind) {
  ConfigureDisplay(8, 8, 8);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP a = CreateCompatibleBitmap(screen, 4, 4);
  HBITMAP b = CreateBitmap(4, 4, 1, 1, nullptr);
  HGDIOBJ initial = SelectObject(memory, a);
  ASSERT_NE(initial, nullptr) << "a memory DC starts with a 1x1 monochrome bitmap";
  EXPECT_EQ(SelectObject(memory, b), a);
  // Still selected from the line above, so the delete must fail and leave the handle usable; once
  // the initial bitmap is back, the same call succeeds.
  EXPECT_FALSE(DeleteObject(b)) << "a selected bitmap stays";
  EXPECT_EQ(SelectObject(memory, initial), b);
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_EQ(SelectObject(memory, a), nullptr) << "a deleted handle is refused";

  // Fonts and brushes are selected independently of bitmaps: each call returns the previous object
  // of its own kind. The system font is put back so that the delete near the end can succeed.
  HFONT font = CreateFont(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier");
  HGDIOBJ systemFont = SelectObject(screen, font);
  ASSERT_NE(systemFont, nullptr);
  EXPECT_EQ(SelectObject(screen, systemFont), font);

  HGDIOBJ firstBrush = SelectObject(screen, GetStockObject(BLACK_BRUSH));
  // A DC starts with the white stock brush, and stock handles compare equal from one call to the
  // next.
  EXPECT_EQ(firstBrush, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(screen, firstBrush), GetStockObject(BLACK_BRUSH));
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock objects are never deleted";
  EXPECT_TRUE(DeleteObject(font));
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace
