// The blurred fill: a flat picture gives a flat, darkened fill; the fill
// covers the screen from the picture's middle (a portrait's top and bottom
// are cut, never its sides); the box passes keep a flat line flat and spread
// a spike evenly.
#include "picture/blur.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Picture {
  int width, height;
  uint8_t (*colour)(int x, int y, int channel);
};

void Rows(void* context, int y, uint8_t* bgr) {
  const auto* p = static_cast<const Picture*>(context);
  for (int x = 0; x < p->width; ++x)
    for (int k = 0; k < 3; ++k) bgr[3 * x + k] = p->colour(x, y, k);
}

// Blue, green, red at (x, y) of the fill.
const uint8_t* At(const BlurredFill& f, int x, int y) {
  return &f.rows[size_t(f.height - 1 - y) * size_t(f.stride) + size_t(3 * x)];
}

TEST(BlurredFill, FlatPictureGivesAFlatDarkenedFill) {
  Picture p{50, 80, [](int, int, int k) { return uint8_t(k == 2 ? 200 : 100); }};
  BlurredFill f;
  ASSERT_TRUE(MakeBlurredFill(p.width, p.height, &Rows, &p, 333, 187, &f));
  ASSERT_EQ(f.width, 333);
  ASSERT_EQ(f.stride % 4, 0);
  for (int y = 0; y < 187; y += 7)
    for (int x = 0; x < 333; x += 5) {
      const uint8_t* px = At(f, x, y);
      EXPECT_EQ(px[0], (100 * kFillBrightness + 128) >> 8);
      EXPECT_EQ(px[2], (200 * kFillBrightness + 128) >> 8);
    }
}

// A portrait whose top third is red, middle green and bottom blue, on a
// landscape screen: scaled to cover, only its middle (green) shows, side to side.
TEST(BlurredFill, PortraitCoversALandscapeScreenFromItsMiddle) {
  Picture p{90, 300, [](int, int y, int k) { return uint8_t((y < 100 ? k == 2 : y < 200 ? k == 1 : k == 0) ? 255 : 0); }};
  BlurredFill f;
  ASSERT_TRUE(MakeBlurredFill(p.width, p.height, &Rows, &p, 320, 180, &f));
  for (int y : {0, 90, 179})
    for (int x : {0, 160, 319}) {
      const uint8_t* px = At(f, x, y);
      EXPECT_GT(px[1], 100) << x << "," << y;
      EXPECT_LT(px[2], 40) << x << "," << y;
    }
  EXPECT_FALSE(MakeBlurredFill(0, 10, &Rows, &p, 320, 180, &f));
}

TEST(BoxBlur, KeepsFlatLinesAndSpreadsASpikeEvenly) {
  std::vector<uint8_t> line(3 * 41, 80);
  BoxBlurLines(line.data(), 41, 1, 3, 0, 2);
  for (uint8_t v : line) EXPECT_EQ(v, 80);
  std::vector<uint8_t> spike(3 * 41, 0);
  for (int k = 0; k < 3; ++k) spike[3 * 20 + k] = 250;
  BoxBlurLines(spike.data(), 41, 1, 3, 0, 2);
  int sum = 0;
  for (int i = 0; i < 41; ++i) {
    EXPECT_EQ(spike[3 * i], spike[3 * (40 - i)]) << i;  // symmetric
    sum += spike[3 * i];
  }
  EXPECT_NEAR(sum, 250, 12);      // brightness kept, up to rounding
  EXPECT_LT(spike[3 * 20], 60);   // the spike is spread
  EXPECT_GT(spike[3 * 14], 0);    // over three boxes of five: six either side
  EXPECT_EQ(spike[3 * 13], 0);
}

}  // namespace
