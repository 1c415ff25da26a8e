// The 32-bit rows a Wayland buffer takes show the same colours as the RGB
// rows the other hosts and the frame files use, at every depth.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/display.h"

TEST(DisplayXrgb, SameColoursAsRgbAtEveryDepth) {
  for (int depth : {1, 4, 8, 16, 24}) {
    ConfigureDisplay(37, 5, depth);  // an odd width: partial bytes at 1 and 4 bits
    VirtualDisplay& display = TheDisplay();
    for (size_t i = 0; i < display.pixels.size(); ++i) display.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> rgb(37 * 3);
    std::vector<uint32_t> xrgb(37);
    for (int y = 0; y < 5; ++y) {
      DisplayRowToRgb(y, rgb.data());
      DisplayRowToXrgb(y, xrgb.data());
      for (int x = 0; x < 37; ++x) {
        const uint32_t want = 0xFF000000u | (uint32_t{rgb[x * 3]} << 16) | (uint32_t{rgb[x * 3 + 1]} << 8) |
                              rgb[x * 3 + 2];
        ASSERT_EQ(xrgb[x], want) << "depth " << depth << " at " << x << "," << y;
      }
    }
  }
}
