// The Wayland surface's size in pixels on scaled outputs: the preferred
// fractional scale, xdg-output's logical size against the mode (turned a
// quarter too), and the whole scale without a viewport.
#include <gtest/gtest.h>

#include <string>

#include "platform/backends/wayland/host.h"

namespace {

struct PixelsCase {
  const char* name;
  bool viewport;
  int preferredScale;                     // 120ths; 0: none sent
  int logicalWidth, logicalHeight;        // xdg-output's; 0: none
  int modeWidth, modeHeight, wholeScale;  // wl_output's
  int surfaceWidth, surfaceHeight;
  int width, height;  // expected pixels
};

class PixelsTest : public testing::TestWithParam<PixelsCase> {};

TEST_P(PixelsTest, FitsTheOutputsPixels) {
  const PixelsCase& c = GetParam();
  WaylandOutput o;
  o.preferredScale = c.preferredScale;
  o.logicalWidth = c.logicalWidth;
  o.logicalHeight = c.logicalHeight;
  o.width = c.modeWidth;
  o.height = c.modeHeight;
  o.scale = c.wholeScale;
  o.surfaceWidth = c.surfaceWidth;
  o.surfaceHeight = c.surfaceHeight;
  int width = 0, height = 0;
  PixelsThrough(o, c.viewport, &width, &height);
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, PixelsTest,
    testing::Values(PixelsCase{"preferred_1_5", true, 180, 0, 0, 1920, 1080, 2, 1280, 720, 1920, 1080},
                    PixelsCase{"preferred_1_25", true, 150, 0, 0, 1920, 1080, 2, 1536, 864, 1920, 1080},
                    // 1097 x 617 units make 1919.75 x 1079.75: halves and more round up.
                    PixelsCase{"preferred_1_75", true, 210, 0, 0, 1920, 1080, 2, 1097, 617, 1920, 1080},
                    PixelsCase{"preferred_over_logical", true, 120, 1280, 720, 1920, 1080, 2, 1280, 720, 1280, 720},
                    PixelsCase{"logical_1_5", true, 0, 1280, 720, 1920, 1080, 2, 1280, 720, 1920, 1080},
                    PixelsCase{"logical_1_75", true, 0, 1097, 617, 1920, 1080, 2, 1097, 617, 1920, 1080},
                    PixelsCase{"logical_turned", true, 0, 720, 1280, 1920, 1080, 2, 720, 1280, 1080, 1920},
                    PixelsCase{"logical_2", true, 0, 240, 180, 480, 360, 2, 240, 180, 480, 360},
                    PixelsCase{"no_viewport", false, 180, 1280, 720, 1920, 1080, 2, 1280, 720, 2560, 1440}),
    [](const testing::TestParamInfo<PixelsCase>& info) { return std::string(info.param.name); });

}  // namespace
