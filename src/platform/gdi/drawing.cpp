// Rectangle fills and bit-block copies between the display and device
// bitmaps, converting between formats where the two sides differ.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/display.h"
#include "platform/gdi/gdi_internal.h"

namespace {

// Clips a width x height block at (x, y) to a surface; false when empty.
bool ClipTo(const Surface& s, int& x, int& y, int& width, int& height, int& dx, int& dy) {
  int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  int64_t right = std::min<int64_t>(int64_t(x) + width, s.width);
  int64_t bottom = std::min<int64_t>(int64_t(y) + height, s.height);
  if (left >= right || top >= bottom) return false;
  dx = int(left - x), dy = int(top - y);
  x = int(left), y = int(top);
  width = int(right - left), height = int(bottom - top);
  return true;
}

// How each source device value becomes a destination one.
struct Conversion {
  enum Kind { Same, FromMono, ToMono, ViaRgb } kind;
  uint32_t one = 0, zero = 0;  // FromMono: the values for set and clear bits
  uint32_t sourceBack = 0;     // ToMono: the source value that becomes white
};

// A monochrome source shows set bits in the destination's background colour
// and clear ones in its text colour; a colour source going monochrome gives
// white where it has its own background colour, as on Windows.
Conversion ConversionFor(HDC dest, const Surface& d, HDC src, const Surface& s) {
  Conversion c{Conversion::ViaRgb};
  if (s.depth == d.depth) {
    c.kind = Conversion::Same;
  } else if (s.depth == 1) {
    c.kind = Conversion::FromMono;
    c.one = d.format->fromRgb(dest->backColour);
    c.zero = d.format->fromRgb(dest->textColour);
  } else if (d.depth == 1) {
    c.kind = Conversion::ToMono;
    c.sourceBack = s.format->fromRgb(src->backColour);
  }
  return c;
}

void ConvertRow(const Conversion& c, const Surface& s, const Surface& d, std::vector<uint32_t>& row) {
  for (uint32_t& v : row) {
    switch (c.kind) {
      case Conversion::Same: break;
      case Conversion::FromMono: v = v ? c.one : c.zero; break;
      case Conversion::ToMono: v = v == c.sourceBack ? 1 : 0; break;
      case Conversion::ViaRgb: v = d.format->fromRgb(s.format->toRgb(v)); break;
    }
  }
}

// A row between surfaces of one format where both spans start on a byte:
// the whole bytes move at once and the part byte at the end, if any, is
// merged under a mask (pixels lie most significant bits first). The last
// source byte is read first, as the source may be the destination.
void CopyRowBytes(const Surface& s, int xSrc, int ySrc, Surface& d, int x, int y, int width) {
  const int64_t bits = int64_t(width) * s.depth;
  const uint8_t* from = s.bits + size_t(ySrc) * size_t(s.stride) + size_t(int64_t(xSrc) * s.depth / 8);
  uint8_t* to = d.bits + size_t(y) * size_t(d.stride) + size_t(int64_t(x) * d.depth / 8);
  const size_t whole = size_t(bits / 8);
  const int rest = int(bits % 8);
  const uint8_t last = rest ? from[whole] : 0;
  std::memmove(to, from, whole);
  if (rest) {
    const uint8_t mask = uint8_t(0xFF00 >> rest);
    to[whole] = uint8_t((to[whole] & ~mask) | (last & mask));
  }
}

}  // namespace

void FillSurface(Surface& s, const RECT& rect, COLORREF colour) {
  int x = rect.left, y = rect.top, dx = 0, dy = 0;
  int64_t width = int64_t(rect.right) - rect.left, height = int64_t(rect.bottom) - rect.top;
  if (width <= 0 || height <= 0) return;
  int w = int(std::min<int64_t>(width, INT32_MAX)), h = int(std::min<int64_t>(height, INT32_MAX));
  if (!ClipTo(s, x, y, w, h, dx, dy)) return;
  const uint32_t value = s.format->fromRgb(colour);
  for (int row = y; row < y + h; ++row) s.format->fill(s, x, row, w, value);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH handle) {
  auto* brush = As<BrushObject>(handle, ObjectKind::Brush);
  if (!IsLiveDc(dc) || !rect || !brush) return 0;
  if (brush->hollow) return 1;
  Surface s = TargetOf(dc);
  if (!s.bits) return 0;
  FillSurface(s, *rect, brush->colour);
  return 1;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  if (!IsLiveDc(dest) || !IsLiveDc(src) || rop != SRCCOPY || width <= 0 || height <= 0) return FALSE;
  Surface d = TargetOf(dest), s = TargetOf(src);
  if (!d.bits || !s.bits) return FALSE;
  int dx = 0, dy = 0;
  if (!ClipTo(s, xSrc, ySrc, width, height, dx, dy)) return TRUE;
  x += dx, y += dy;
  if (!ClipTo(d, x, y, width, height, dx, dy)) return TRUE;
  xSrc += dx, ySrc += dy;
  const Conversion conversion = ConversionFor(dest, d, src, s);
  // Same framebuffer moving down: copy from the bottom so no row is read after it is overwritten.
  const bool upward = s.bits == d.bits && ySrc < y;
  const bool byBytes = conversion.kind == Conversion::Same && (int64_t(xSrc) * s.depth) % 8 == 0 &&
                       (int64_t(x) * d.depth) % 8 == 0;
  std::vector<uint32_t> row(byBytes ? 0 : static_cast<size_t>(width));
  for (int i = 0; i < height; ++i) {
    int r = upward ? height - 1 - i : i;
    if (byBytes) {
      CopyRowBytes(s, xSrc, ySrc + r, d, x, y + r, width);
      continue;
    }
    for (int k = 0; k < width; ++k) row[k] = s.format->get(s, xSrc + k, ySrc + r);
    ConvertRow(conversion, s, d, row);
    d.format->putValues(d, x, y + r, row.data(), width);
  }
  return TRUE;
}
