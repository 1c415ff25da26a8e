// The bilinear fetch of the moving picture: exact where positions fall on
// pixels, within the weights' rounding of the real interpolation elsewhere,
// for narrow and odd widths (the tails), steps that take the four-pixel
// groups and steps that do not, and positions clamped at the edges.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picture/bilinear.h"

namespace {

struct FetchCase {
  const char* name;
  int levelWidth, levelHeight;
  int width, height;     // the frame
  double start, step;    // source position of output 0 and the step, both axes
  int tolerance;
};

// A triangle wave: neighbours differ by at most 21, so a position off by
// 1/128 of a pixel (the rounding to sixty-fourths) moves a value by 0.2.
uint8_t Sample(int x, int y, int c) {
  const int v = (x * 5 + y * 3 + c * 40 + (x * y) % 13) % 510;
  return uint8_t(v > 255 ? 510 - v : v);
}

BilinearLevel MakeLevel(int w, int h) {
  BilinearLevel level;
  EXPECT_TRUE(level.Allocate(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) level.Row(y)[x * 3 + c] = Sample(x, y, c);
  level.FinishEdges();
  return level;
}

double Reference(const BilinearLevel& level, double x, double y, int c) {
  x = std::clamp(x, 0.0, double(level.width - 1));
  y = std::clamp(y, 0.0, double(level.height - 1));
  const int x0 = int(x), y0 = int(y);
  const int x1 = std::min(x0 + 1, level.width - 1), y1 = std::min(y0 + 1, level.height - 1);
  const double fx = x - x0, fy = y - y0;
  auto at = [&](int px, int py) { return double(level.Row(py)[px * 3 + c]); };
  return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

class BilinearFetchTest : public ::testing::TestWithParam<FetchCase> {};

TEST_P(BilinearFetchTest, MatchesTheInterpolation) {
  const FetchCase& c = GetParam();
  const BilinearLevel level = MakeLevel(c.levelWidth, c.levelHeight);
  BilinearAxis columns, rows;
  const auto fixed = [](double v) { return int64_t(std::llround(v * 65536)); };
  MakeBilinearAxis(c.width, fixed(c.start), fixed(c.step), c.levelWidth, &columns);
  MakeBilinearAxis(c.height, fixed(c.start), fixed(c.step), c.levelHeight, &rows);
  const ptrdiff_t stride = c.width * 3 + 5;  // nothing may land in the gap
  std::vector<uint8_t> out(size_t(stride) * c.height, 0xA5);
  std::vector<uint8_t> scratch(size_t(c.levelWidth + 2) * 3 + 16, 0);
  BilinearRows(level, columns, rows, 0, c.height, out.data(), stride, scratch.data());
  int worst = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        const double want = Reference(level, c.start + c.step * x, c.start + c.step * y, ch);
        worst = std::max(worst, int(std::ceil(std::abs(out[size_t(y) * stride + x * 3 + ch] - want) - 1e-9)));
      }
    for (int g = c.width * 3; g < stride; ++g) EXPECT_EQ(out[size_t(y) * stride + g], 0xA5) << "row " << y;
  }
  EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BilinearFetchTest,
    ::testing::Values(FetchCase{"on_pixels_is_a_copy", 40, 30, 33, 25, 3.0, 1.0, 0},
                      FetchCase{"one_pixel_wide", 1, 1, 1, 1, 0.0, 1.0, 0},
                      FetchCase{"shrinking_as_the_motion_does", 64, 48, 57, 41, 0.3, 1.1, 1},
                      FetchCase{"growing_in_groups", 30, 30, 50, 50, 0.25, 0.55, 1},
                      FetchCase{"odd_widths_and_tails", 19, 11, 17, 9, 0.5, 0.9, 1},
                      FetchCase{"wide_steps_pair_by_pair", 90, 40, 30, 12, 0.7, 2.5, 1},
                      FetchCase{"clamped_before_and_after", 12, 10, 20, 14, -1.5, 0.75, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
