// Library rows to the store's order; see rows.h.
#include "decode/rows.h"

// The buffers must not be the same: in place, writing bgr[0] would destroy the red that bgr[2]
// still needs.
void RgbToBgr(const uint8_t* rgb, uint32_t width, uint8_t* bgr) {
  for (uint32_t x = 0; x < width; ++x, rgb += 3, bgr += 3) {
    bgr[0] = rgb[2];
    bgr[1] = rgb[1];
    bgr[2] = rgb[0];
  }
}

uint8_t OverBorder(uint8_t colour, uint8_t alpha, uint8_t border) {
  // Adding 127 rounds to nearest: colour 201 at alpha 128 over 0 is 25855 / 255 = 101, not 100.
  return static_cast<uint8_t>((alpha * colour + (255 - alpha) * border + 127) / 255);
}

void RgbaToBgr(const uint8_t* rgba, uint32_t width, uint8_t border, uint8_t* bgr) {
  for (uint32_t x = 0; x < width; ++x, rgba += 4, bgr += 3) {
    const uint8_t a = rgba[3];
    if (a == 255) {
      bgr[0] = rgba[2], bgr[1] = rgba[1], bgr[2] = rgba[0];
      continue;
    }
    bgr[0] = OverBorder(rgba[2], a, border);
    bgr[1] = OverBorder(rgba[1], a, border);
    bgr[2] = OverBorder(rgba[0], a, border);
  }
}
