// Device-independent rows onto the display or into a bitmap: 1, 4, 8 and
// 24 bits per pixel, bottom-up, colours from an RGBQUAD table or, with
// DIB_PAL_COLORS, from entries of the DC's selected logical palette.
#include <algorithm>
#include <vector>

#include "platform/gdi/display.h"
#include "platform/gdi/gdi_internal.h"

namespace {

// A checked view of the caller's DIB description.
struct DibLayout {
  int width = 0, height = 0, bitCount = 0, stride = 0;
  int tableSize = 0;
};

bool ReadLayout(const BITMAPINFO* info, DibLayout& out) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB) return false;
  if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > (1 << 24) || h.biHeight > (1 << 24)) return false;
  const int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  out.width = h.biWidth;
  out.height = h.biHeight;
  out.bitCount = bits;
  out.stride = int((int64_t(out.width) * bits + 31) / 32 * 4);
  if (bits <= 8) out.tableSize = h.biClrUsed && h.biClrUsed < (1u << bits) ? int(h.biClrUsed) : 1 << bits;
  return true;
}

// Device value of every possible pixel of a DIB of at most 8 bits.
std::vector<uint32_t> DeviceTable(HDC dc, const BITMAPINFO* info, const DibLayout& dib, UINT colorUse,
                                  const Surface& target) {
  std::vector<uint32_t> table(size_t(1) << dib.bitCount, 0);
  const auto* header = reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize;
  PaletteObject* palette = dc->palette;
  // On a palette display the realised entry -> device value map decides.
  const bool byMap = target.depth == 8 && DisplaySurface().depth == 8;
  for (int v = 0; v < dib.tableSize; ++v) {
    if (colorUse == DIB_PAL_COLORS) {
      const uint8_t* word = header + 2 * v;
      size_t entry = size_t(word[0] | (word[1] << 8));
      if (entry >= palette->entries.size()) entry = 0;
      const PALETTEENTRY& e = palette->entries[entry];
      table[v] = byMap ? PaletteMap(palette)[entry] : target.format->fromRgb(RGB(e.peRed, e.peGreen, e.peBlue));
    } else {
      const uint8_t* quad = header + 4 * v;  // blue, green, red, reserved
      table[v] = target.format->fromRgb(RGB(quad[2], quad[1], quad[0]));
    }
  }
  for (size_t v = size_t(dib.tableSize); v < table.size(); ++v) table[v] = table[0];
  return table;
}

uint32_t PixelAt(const uint8_t* row, int x, int bitCount) {
  switch (bitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
    default: return row[x];
  }
}

// Puts count pixels of one DIB row, from column xSrc, at (x, y) of the target.
void PutDibRow(Surface& target, int x, int y, const uint8_t* row, int xSrc, int count, const DibLayout& dib,
               const std::vector<uint32_t>& table, std::vector<uint32_t>& scratch) {
  if (dib.bitCount == 24) {
    target.format->putBgr(target, x, y, row + 3 * size_t(xSrc), count);
    return;
  }
  scratch.resize(size_t(count));
  for (int i = 0; i < count; ++i) scratch[i] = table[PixelAt(row, xSrc + i, dib.bitCount)];
  target.format->putValues(target, x, y, scratch.data(), count);
}

}  // namespace

int SetDIBits(HDC dc, HBITMAP handle, UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
              UINT colorUse) {
  auto* bitmap = As<BitmapObject>(handle, ObjectKind::Bitmap);
  DibLayout dib;
  if (!IsLiveDc(dc) || !bitmap || !bits || !ReadLayout(info, dib) || colorUse > DIB_PAL_COLORS) return 0;
  Surface target = bitmap->AsSurface();
  const std::vector<uint32_t> table = dib.bitCount <= 8 ? DeviceTable(dc, info, dib, colorUse, target)
                                                        : std::vector<uint32_t>();
  std::vector<uint32_t> scratch;
  const int count = std::min(dib.width, target.width);
  const int64_t last = std::min<int64_t>(int64_t(startScan) + scanLines, dib.height);
  int done = 0;
  for (int64_t r = startScan; r < last; ++r, ++done) {
    const int y = target.height - 1 - int(r);  // DIB rows count from the bottom
    if (y < 0) continue;
    const auto* row = static_cast<const uint8_t*>(bits) + size_t(r - startScan) * size_t(dib.stride);
    PutDibRow(target, 0, y, row, 0, count, dib, table, scratch);
  }
  return done;
}

// The source rectangle's origin is its lower-left corner in DIB rows, which
// count from the bottom; only rows in the band startScan..+scanLines exist.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, int width, int height, int xSrc, int ySrc, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colorUse) {
  DibLayout dib;
  if (!IsLiveDc(dc) || !bits || !ReadLayout(info, dib) || colorUse > DIB_PAL_COLORS) return 0;
  Surface target = TargetOf(dc);
  if (!target.bits || width <= 0 || height <= 0) return 0;
  const std::vector<uint32_t> table = dib.bitCount <= 8 ? DeviceTable(dc, info, dib, colorUse, target)
                                                        : std::vector<uint32_t>();
  // Columns: inside both the DIB and the target.
  int64_t left = std::max<int64_t>({0, xSrc, int64_t(xSrc) - xDest});
  int64_t right = std::min<int64_t>({int64_t(xSrc) + width, dib.width, int64_t(xSrc) - xDest + target.width});
  std::vector<uint32_t> scratch;
  for (int i = 0; i < height && left < right; ++i) {
    const int64_t y = int64_t(yDest) + i;
    const int64_t r = int64_t(ySrc) + height - 1 - i;  // DIB row shown on target row y
    if (y < 0 || y >= target.height || r < 0 || r >= dib.height) continue;
    if (r < int64_t(startScan) || r >= int64_t(startScan) + scanLines) continue;
    const auto* row = static_cast<const uint8_t*>(bits) + size_t(r - startScan) * size_t(dib.stride);
    PutDibRow(target, int(left - xSrc + xDest), int(y), row, int(left), int(right - left), dib, table, scratch);
  }
  return int(scanLines);
}
