// Small helpers the GDI tests share: reading a pixel of the screen as the
// viewer sees it, and one-row DIB descriptions.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/display.h"

using Rgb = std::array<int, 3>;

inline Rgb ScreenPixel(int x, int y) {
  const std::vector<uint8_t> rgb = DisplayToRgb();
  const size_t at = (size_t(y) * size_t(TheDisplay().width) + size_t(x)) * 3;
  return Rgb{rgb[at], rgb[at + 1], rgb[at + 2]};
}

// A BITMAPINFO with room for a 256-entry colour table.
#pragma pack(push, 1)
struct DibInfo {
  BITMAPINFOHEADER header;
  uint8_t table[1024];
  const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};
#pragma pack(pop)

inline DibInfo RowInfo(int width, int bitCount) {
  DibInfo info;
  std::memset(&info, 0, sizeof info);
  info.header.biSize = 40;
  info.header.biWidth = width;
  info.header.biHeight = 1;
  info.header.biPlanes = 1;
  info.header.biBitCount = WORD(bitCount);
  info.header.biCompression = BI_RGB;
  return info;
}

// The identity table of 16-bit palette indices.
inline DibInfo PaletteRowInfo(int width) {
  DibInfo info = RowInfo(width, 8);
  for (int i = 0; i < 256; ++i) info.table[2 * i] = uint8_t(i);
  return info;
}

// A logical palette of up to 256 entries.
struct PaletteBlock {
  WORD version = 0x300;
  WORD count = 0;
  PALETTEENTRY entries[256];
  const LOGPALETTE* get() const { return reinterpret_cast<const LOGPALETTE*>(this); }
};
