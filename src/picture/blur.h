// The blurred fill behind a picture: the picture as shown, scaled to cover
// the whole screen (its middle kept), reduced to an eighth, blurred by three
// box passes each way, darkened, and spread back to the screen's size.
#pragma once

#include <cstdint>
#include <vector>

// Rows of the picture as shown, y from 0 to its height - 1, written as
// width blue, green, red triples.
using ShownRowSource = void (*)(void* context, int y, uint8_t* bgr);

struct BlurredFill {
  int width = 0, height = 0;
  int stride = 0;              // bytes per row, a multiple of 4
  std::vector<uint8_t> rows;   // bottom-up blue, green, red rows, as a 24-bit DIB keeps them
};

// The share of brightness the fill keeps, in 256ths.
inline constexpr int kFillBrightness = 140;

// The fill for a screen of width x height behind a picture shown
// pictureWidth x pictureHeight, into *out (its rows' room kept from the
// last use). False when a side is 0.
bool MakeBlurredFill(int pictureWidth, int pictureHeight, ShownRowSource rows, void* context, int width, int height,
                     BlurredFill* out);

// Three passes of a box of 2r + 1 along each line of `count` lines of n
// pixels (stride bytes apart, pixel step bytes apart), three channels each:
// the edges held. Exposed for its test.
void BoxBlurLines(uint8_t* data, int n, int count, int pixelStep, int lineStep, int r);
