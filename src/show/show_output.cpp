// Output path choice and monochrome row packing for the show cycle.
#include "show/show_output.h"

#include <cstdint>

#include "picture/display_mapper.h"

bool DitheringFor(int bytesPerPixel, int displayDepth, const Settings& settings) {
  return EffectiveDither(bytesPerPixel, displayDepth, settings.DitherDisplay) != 0;
}

OutputPath ChooseOutputPath(bool dither, const Settings& settings) {
  if (dither) return settings.ColorDisplay ? OutputPath::DitheredColour : OutputPath::Monochrome;
  return settings.PaletteDisplay ? OutputPath::DeviceBitmap : OutputPath::Direct;
}

// Eight pixels at a time: each byte's "not black" lands in its top bit, and
// one multiply gathers the eight top bits into a byte, first pixel highest.
// Byte i / 8 never lies after pixel i, so the packing is safe in place; the
// unused low bits of a last part byte stay set.
int PackMonochromeRow(uint8_t* row, int width) {
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    uint64_t eight = 0;
    for (int k = 0; k < 8; ++k) eight |= uint64_t(row[i + k]) << (8 * k);
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t set = (((eight & low7) + low7) | eight) & ~low7;
    row[i >> 3] = static_cast<uint8_t>(((set >> 7) * 0x8040201008040201ull) >> 56);
  }
  if (i < width) {
    uint8_t byte = 0xFF;
    for (int k = 0; i + k < width; ++k)
      if (row[i + k] == 0) byte &= static_cast<uint8_t>(~(0x80 >> k));
    row[i >> 3] = byte;
  }
  return (width + 7) / 8;
}
