// Output path choice and monochrome row packing for the show cycle.
#include "show/show_output.h"

#include "picture/display_mapper.h"

bool DitheringFor(int bytesPerPixel, int displayDepth, const Settings& settings) {
  return EffectiveDither(bytesPerPixel, displayDepth, settings.DitherDisplay) != 0;
}

OutputPath ChooseOutputPath(bool dither, const Settings& settings) {
  if (dither) return settings.ColorDisplay ? OutputPath::DitheredColour : OutputPath::Monochrome;
  return settings.PaletteDisplay ? OutputPath::DeviceBitmap : OutputPath::Direct;
}

int PackMonochromeRow(uint8_t* row, int width) {
  for (int i = 0; i < width; ++i) {
    // Byte i / 8 never lies after pixel i, so reading the pixel before
    // writing keeps the packing safe in place.
    const bool black = row[i] == 0;
    if ((i & 7) == 0) row[i >> 3] = 0xFF;
    if (black) row[i >> 3] &= static_cast<uint8_t>(~(0x80 >> (i & 7)));
  }
  return (width + 7) / 8;
}
