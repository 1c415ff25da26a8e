// The palette record that readers hand to the store and from which the
// display palette is built: version word, entry count, 256 entries.
#pragma once

#include <cstdint>

struct PaletteEntry {
  uint8_t red, green, blue, flags;
};

struct PaletteBlock {
  uint16_t version;  // 0x300
  uint16_t count;    // entries in use, at most 256
  PaletteEntry entries[256];
};
// Two words and 256 four-byte entries: 1,028 bytes, the layout of LOGPALETTE.
static_assert(sizeof(PaletteBlock) == 1028);

// Luminance of a colour, wherever one is reduced to grey.
inline int Luminance(int red, int green, int blue) { return (30 * red + 59 * green + 11 * blue) / 100; }
