// Pixels of 16- and 32-bit BMP rows described by bit masks: each channel's
// masked bits are scaled to 0..255, so a full mask always reaches white.
#pragma once

#include <cstdint>

struct BmpChannel {
  uint32_t mask = 0;
  int shift = 0;        // lowest set bit of the mask
  uint32_t maximum = 0;  // the mask moved down: the channel's full value
  uint8_t scaled[256];   // value to 0..255, for channels of at most 8 bits

  void Set(uint32_t channelMask);
  uint8_t operator()(uint32_t pixel) const {
    const uint32_t v = (pixel & mask) >> shift;
    if (maximum <= 255) return scaled[v];
    return static_cast<uint8_t>((static_cast<uint64_t>(v) * 255 + maximum / 2) / maximum);
  }
};

struct BmpBitFields {
  BmpChannel red, green, blue;
  bool plain8 = false;  // 32-bit masks 0xFF0000, 0xFF00, 0xFF: bytes copied as they are

  // Masks of compression 3, or the defaults of compression 0 (masks null).
  void Set(int bitCount, const uint32_t* masks);
  // One file row of width pixels to blue, green, red bytes.
  void Row16(const uint8_t* row, int32_t width, uint8_t* bgr) const;
  void Row32(const uint8_t* row, int32_t width, uint8_t* bgr) const;
};
