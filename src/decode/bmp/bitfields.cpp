// Bit-field conversion of 16- and 32-bit BMP rows into the store's blue,
// green, red order. Scaling rounds: a 5-bit channel's 31 becomes 255, not 248.
#include "decode/bmp/bitfields.h"

#include <bit>

void BmpChannel::Set(uint32_t channelMask) {
  mask = channelMask;
  // An absent mask keeps shift 0: countr_zero(0) gives 32, and shifting a 32-bit value that far is
  // undefined. The channel then has maximum 0 and reads as 0.
  shift = mask ? std::countr_zero(mask) : 0;
  maximum = mask >> shift;
  // The table has 256 entries, so a wider channel is left to the division in operator(). For
  // 0x03E0 the shift is 5 and the maximum 31, and value 16 becomes (4080 + 15) / 31 = 132.
  if (maximum > 255) return;
  for (uint32_t v = 0; v <= maximum; ++v)
    scaled[v] = maximum ? static_cast<uint8_t>((v * 255 + maximum / 2) / maximum) : 0;
}

void BmpBitFields::Set(int bitCount, const uint32_t* masks) {
  static const uint32_t k16[3] = {0x7C00, 0x03E0, 0x001F};  // 5-5-5, top bit unused
  static const uint32_t k32[3] = {0xFF0000, 0xFF00, 0xFF};
  if (!masks) masks = bitCount == 16 ? k16 : k32;
  red.Set(masks[0]);
  green.Set(masks[1]);
  blue.Set(masks[2]);
  // Also true when a file spells out the default masks itself, so Row32 skips the scaling there
  // too.
  plain8 = bitCount == 32 && masks[0] == k32[0] && masks[1] == k32[1] && masks[2] == k32[2];
}

void BmpBitFields::Row16(const uint8_t* row, int32_t width, uint8_t* bgr) const {
  for (int32_t i = 0; i < width; ++i, bgr += 3) {
    const uint32_t p = row[2 * i] | static_cast<uint32_t>(row[2 * i + 1]) << 8;
    bgr[0] = blue(p);
    bgr[1] = green(p);
    bgr[2] = red(p);
  }
}

void BmpBitFields::Row32(const uint8_t* row, int32_t width, uint8_t* bgr) const {
  if (plain8) {
    for (int32_t i = 0; i < width; ++i, bgr += 3, row += 4) {
      bgr[0] = row[0];
      bgr[1] = row[1];
      bgr[2] = row[2];
    }
    return;
  }
  for (int32_t i = 0; i < width; ++i, bgr += 3, row += 4) {
    const uint32_t p = row[0] | row[1] << 8 | row[2] << 16 | static_cast<uint32_t>(row[3]) << 24;
    bgr[0] = blue(p);
    bgr[1] = green(p);
    bgr[2] = red(p);
  }
}
