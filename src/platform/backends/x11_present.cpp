// The display into an X drawable in strips; see x11_present.h.
#include "platform/backends/x11_present.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gdi/display.h"

namespace {

// Rows a strip holds: a few hundred kilobytes at 1920 pixels a row.
constexpr int kStripRows = 64;

// Counts the zero bits below the mask's lowest set bit: 0xFF00 gives 8. The test for a nonzero
// mask ends the loop for an empty mask, which gives 0.
int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// 8-bit channel into the visual's mask.
unsigned long Channel(uint8_t value, unsigned long mask) {
  const int shift = ShiftOf(mask);
  const unsigned long max = mask >> shift;
  // Scales 0..255 to the mask's own range, rounding down: with mask 0xF800, max is 31, so 128
  // becomes 15 and lands as 0x7800, while 255 reaches the full 31.
  return ((static_cast<unsigned long>(value) * max / 255) << shift) & mask;
}

// The common visual: 32-bit pixels 0x00RRGGBB in the machine's order, which
// are the display's XRGB rows as they stand.
bool PlainXrgb(const XImage* image, const Visual* visual) {
  const uint16_t one = 1;
  const bool hostLsbFirst = *reinterpret_cast<const uint8_t*>(&one) == 1;
  // Every condition must hold, because the fast path writes whole host-order 32-bit words straight
  // into the image memory.
  return image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
         visual->blue_mask == 0xFF && image->byte_order == (hostLsbFirst ? LSBFirst : MSBFirst);
}

// Image rows start again at 0 for each strip, while firstRow counts display rows. `rgb` is scratch
// for one row and must hold width * 3 bytes.
void FillStrip(XImage* image, const Visual* visual, int firstRow, int rows, std::vector<uint8_t>* rgb) {
  const int width = image->width;
  const bool plain = PlainXrgb(image, visual);
  for (int y = 0; y < rows; ++y) {
    if (plain) {
      DisplayRowToXrgb(firstRow + y, reinterpret_cast<uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line));
      continue;
    }
    DisplayRowToRgb(firstRow + y, rgb->data());
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &(*rgb)[static_cast<size_t>(x) * 3];
      // XPutPixel applies the image's own pixel size and byte order, so this path serves the
      // layouts PlainXrgb turns down.
      XPutPixel(image, x, y,
                Channel(p[0], visual->red_mask) | Channel(p[1], visual->green_mask) | Channel(p[2], visual->blue_mask));
    }
  }
}

}  // namespace

bool PutDisplayInStrips(Display* xdisplay, Drawable target, GC gc, Visual* visual, int depth, int left, int top) {
  const VirtualDisplay& display = TheDisplay();
  const int rows = std::min(kStripRows, display.height);
  XImage* image = XCreateImage(xdisplay, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(display.width), static_cast<unsigned>(rows), 32, 0);
  if (!image) return false;
  // Allocated only now because Xlib works out bytes_per_line while creating the image; malloc
  // matches the free in XDestroyImage.
  image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * rows));
  if (!image->data) {
    XDestroyImage(image);
    return false;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(display.width) * 3);
  for (int y = 0; y < display.height; y += rows) {
    // The last strip may be shorter: a height of 480 gives seven strips of 64 rows and one of 32.
    const int strip = std::min(rows, display.height - y);
    FillStrip(image, visual, y, strip, &rgb);
    // Xlib has taken the pixels by the time this returns, so the next pass can refill the same
    // strip.
    XPutImage(xdisplay, target, gc, image, 0, 0, left, top + y, static_cast<unsigned>(display.width),
              static_cast<unsigned>(strip));
  }
  XDestroyImage(image);  // frees the strip too
  XFlush(xdisplay);
  return true;
}
