// The screen as 32-bit pixels for hosts whose buffers take them. At 24 bits
// the framebuffer's blue, green, red bytes are moved straight across; other
// depths go through each pixel's colour, as DisplayRowToRgb does.
#include "platform/gdi/display.h"
#include "platform/gdi/gdi_internal.h"

void DisplayRowToXrgb(int y, uint32_t* out) {
  Surface s = DisplaySurface();
  if (s.depth == 24) {
    const uint8_t* p = s.bits + static_cast<size_t>(y) * s.stride;
    for (int x = 0; x < s.width; ++x, p += 3)
      out[x] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    return;
  }
  for (int x = 0; x < s.width; ++x) {
    const COLORREF c = s.format->toRgb(s.format->get(s, x, y));
    out[x] = 0xFF000000u | (uint32_t{RedOf(c)} << 16) | (uint32_t{GreenOf(c)} << 8) | BlueOf(c);
  }
}
