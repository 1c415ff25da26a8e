// The screen as the viewer sees it: every framebuffer value turned into the
// colour it shows (at 8 bits through the system palette), and a PNG of it.
#include <png.h>

#include <cstdio>

#include "platform/gdi/display.h"
#include "platform/gdi/gdi_internal.h"

// Turns framebuffer values into colours row by row, gathers the rows into one unpadded RGB image
// and has libpng write that image to a file. The row function does no bounds checks: y must lie
// within the display and out must have room for width x 3 bytes.
void DisplayRowToRgb(int y, uint8_t* out) {
  Surface s = DisplaySurface();
  for (int x = 0; x < s.width; ++x, out += 3) {
    COLORREF c = s.format->toRgb(s.format->get(s, x, y));
    out[0] = RedOf(c), out[1] = GreenOf(c), out[2] = BlueOf(c);
  }
}

std::vector<uint8_t> DisplayToRgb() {
  const VirtualDisplay& d = TheDisplay();
  std::vector<uint8_t> rgb(size_t(d.width) * size_t(d.height) * 3);
  for (int y = 0; y < d.height; ++y) DisplayRowToRgb(y, rgb.data() + size_t(y) * size_t(d.width) * 3);
  return rgb;
}

namespace {

bool WriteRgbPng(FILE* file, int width, int height, const std::vector<uint8_t>& rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so a failure in any later png call also ends in
  // this cleanup.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are packed without padding: at width 1024, row 2 starts at byte 6144.
  for (int y = 0; y < height; ++y) png_write_row(png, rgb.data() + size_t(y) * size_t(width) * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteDisplayPng(const char* hostPath) {
  if (!hostPath) return false;
  const std::vector<uint8_t> rgb = DisplayToRgb();
  const VirtualDisplay& d = TheDisplay();
  FILE* file = std::fopen(hostPath, "wb");
  if (!file) return false;
  bool written = WriteRgbPng(file, d.width, d.height, rgb);
  // fclose comes first in the test so that the file is closed even after a failed write, and an
  // error flushing the last bytes counts as failure.
  written = std::fclose(file) == 0 && written;
  if (!written) std::remove(hostPath);
  return written;
}
