// The comment overlay's text: "Courier" at cell height 10 measures 10 high,
// TextOut draws black on an opaque white box exactly the size that
// GetTextExtent reports, nothing outside it, and thin strokes stay whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gdi_test_util.h"

namespace {

HFONT Courier(int height) { return CreateFont(height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier"); }

TEST(TextExtent, HeightIsTheCellHeightAndWidthIsMonospaced) {
  ConfigureDisplay(64, 64, 24);
  HDC dc = GetDC(nullptr);
  for (int height : {10, 16, 25}) {
    SCOPED_TRACE(height);
    HFONT font = Courier(height);
    HGDIOBJ old = SelectObject(dc, font);
    const DWORD word = GetTextExtent(dc, "Courier", 7);
    const DWORD one = GetTextExtent(dc, "i", 1);
    EXPECT_EQ(HIWORD(word), height);
    EXPECT_GT(LOWORD(one), 0);
    EXPECT_EQ(LOWORD(word), 7 * LOWORD(one));
    EXPECT_EQ(LOWORD(GetTextExtent(dc, "", 0)), 0);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  EXPECT_GT(HIWORD(GetTextExtent(dc, "A", 1)), 0) << "the system font serves when none is selected";
  ReleaseDC(nullptr, dc);
}

class TextOutDepth : public ::testing::TestWithParam<int> {};

TEST_P(TextOutDepth, BlackOnWhiteInsideTheExtent) {
  ConfigureDisplay(80, 30, GetParam());
  HDC dc = GetDC(nullptr);
  HFONT font = Courier(10);
  HGDIOBJ old = SelectObject(dc, font);
  const char* text = "Wavy";
  const DWORD extent = GetTextExtent(dc, text, 4);
  const int left = 5, top = 7, right = left + LOWORD(extent), bottom = top + HIWORD(extent);
  ASSERT_TRUE(TextOut(dc, left, top, text, 4));
  int black = 0, white = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 80; ++x) {
      SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
      const Rgb p = ScreenPixel(x, y);
      const bool inside = x >= left && x < right && y >= top && y < bottom;
      if (!inside) {
        EXPECT_EQ(p, (Rgb{0, 0, 0})) << "the screen started black";
        continue;
      }
      // Grey levels only (RGB565 keeps one more bit of green).
      EXPECT_LE(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 8);
      if (GetParam() <= 8) {
        EXPECT_TRUE(p[0] == 0 || p[0] == 255) << "no blending below 16 bits";
      }
      black += p[0] < 128;
      white += p[0] == 255;
    }
  }
  EXPECT_GT(black, 10) << "the letters";
  EXPECT_GT(white, black) << "the white box around them";
  EXPECT_EQ(ScreenPixel(left, top), (Rgb{255, 255, 255}));
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
}

// Separate marks (8-connected groups of inked pixels) inside a box.
int CountMarks(int left, int top, int right, int bottom) {
  const int w = right - left, h = bottom - top;
  std::vector<char> ink(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ink[size_t(y) * w + x] = ScreenPixel(left + x, top + y)[0] < 255;
  int marks = 0;
  for (int start = 0; start < w * h; ++start) {
    if (!ink[start]) continue;
    ++marks;
    std::vector<int> todo{start};
    ink[start] = 0;
    while (!todo.empty()) {
      const int at = todo.back(), cx = at % w, cy = at / w;
      todo.pop_back();
      for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, h - 1); ++y)
        for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, w - 1); ++x)
          if (ink[size_t(y) * w + x]) {
            ink[size_t(y) * w + x] = 0;
            todo.push_back(y * w + x);
          }
    }
  }
  return marks;
}

// Thin strokes survive every depth: "t:" is three marks, the t's stem
// joining its bar and foot into one, then the colon's two dots. Grey edges
// pushed to the nearest of few colours once broke the t apart.
TEST_P(TextOutDepth, ThinStrokesStayWhole) {
  ConfigureDisplay(60, 40, GetParam());
  HDC dc = GetDC(nullptr);
  for (int height : {10, 12, 16}) {
    SCOPED_TRACE(testing::Message() << "height " << height);
    HFONT font = Courier(height);
    HGDIOBJ old = SelectObject(dc, font);
    const DWORD extent = GetTextExtent(dc, "t:", 2);
    ASSERT_TRUE(TextOut(dc, 3, 4, "t:", 2));
    EXPECT_EQ(CountMarks(3, 4, 3 + LOWORD(extent), 4 + HIWORD(extent)), 3);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  ReleaseDC(nullptr, dc);
}

INSTANTIATE_TEST_SUITE_P(Depths, TextOutDepth, ::testing::Values(1, 4, 8, 16, 24));

}  // namespace

// fontconfig keeps a few bytes from parsing its configuration files for the
// life of the process; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
