// PNG row conversion and the interlace canvas; see png/rows.h.
#include "decode/png/rows.h"

#include <cstring>
#include <new>

// Any depth below 8 must divide 8 evenly (1, 2 or 4), since the loop assumes that no index
// straddles two bytes.
void UnpackIndices(const uint8_t* packed, int bitDepth, uint32_t width, uint8_t* indices) {
  if (bitDepth == 8) {
    std::memcpy(indices, packed, width);
    return;
  }
  const int perByte = 8 / bitDepth;
  const unsigned mask = (1u << bitDepth) - 1;
  for (uint32_t x = 0; x < width; ++x) {
    // The leftmost pixel sits in the top bits, so the shift falls as x grows. With 2 bits, x = 5
    // is the second index of byte 1: the shift is 8 - 2 * 2 = 4, which takes bits 5 and 4.
    const int shift = 8 - bitDepth * (1 + static_cast<int>(x % perByte));
    indices[x] = static_cast<uint8_t>((packed[x / perByte] >> shift) & mask);
  }
}

PngPass AdamPass(int pass) {
  static const PngPass kPasses[7] = {{0, 8}, {4, 8}, {0, 4}, {2, 4}, {0, 2}, {1, 2}, {0, 1}};
  // A number outside 0 to 6 yields the same as pass 6: every column from 0.
  return pass >= 0 && pass < 7 ? kPasses[pass] : PngPass{0, 1};
}

bool PngCanvas::Open(const PictureStore& store, uint32_t pictureWidth) {
  sourceWidth = pictureWidth;
  width = store.width;
  height = store.height;
  bytesPerPixel = store.bytesPerPixel;
  step = store.SubSample;
  const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
  // The trailing () zeroes the array, so a pixel no pass delivers reads as 0 and, below, no row
  // starts out touched. nothrow turns a failed allocation into a null for the return to test.
  pixels.reset(new (std::nothrow) uint8_t[rowBytes * height]());
  touched.reset(new (std::nothrow) bool[height]());
  source.reset(new (std::nothrow) uint8_t[rowBytes * step]());
  return pixels && touched && source;
}

void PngCanvas::Take(uint32_t y, const uint8_t* row, PngPass pass) {
  // With step 4, source row 8 becomes stored row 2 and row 6 is dropped.
  if (y % step != 0 || y / step >= static_cast<uint32_t>(height)) return;
  const uint32_t r = y / step;
  uint8_t* out = pixels.get() + static_cast<size_t>(r) * width * bytesPerPixel;
  // The stored columns 0, step, 2 step ... that this pass delivers.
  for (uint32_t x = pass.firstColumn; x < sourceWidth; x += pass.columnStep) {
    // With step 4, pass 1 (columns 4, 12, 20 ...) fills stored columns 1, 3, 5.
    if (x % step != 0 || x / step >= static_cast<uint32_t>(width)) continue;
    std::memcpy(out + (x / step) * bytesPerPixel, row + static_cast<size_t>(x) * bytesPerPixel, bytesPerPixel);
  }
  touched[r] = true;
}

void PngCanvas::Flush(PictureStore* store) {
  // The picture's own width, as its rows would have gone in uninterlaced.
  const auto length = static_cast<int16_t>(sourceWidth);
  for (int r = 0; r < height; ++r) {
    // A row no pass reached is left out rather than sent as zeros.
    if (!touched[r]) continue;
    const uint8_t* in = pixels.get() + static_cast<size_t>(r) * width * bytesPerPixel;
    // The same positions are overwritten for each row, so source needs no clearing in between.
    for (int i = 0; i < width; ++i)
      std::memcpy(source.get() + static_cast<size_t>(i) * step * bytesPerPixel, in + i * bytesPerPixel, bytesPerPixel);
    // The store is given source row numbers: stored row 3 at step 4 goes in as 12.
    const auto y = static_cast<int16_t>(r * step);
    if (bytesPerPixel == 1)
      store->PutRow(0, y, source.get(), nullptr, nullptr, length, -1);
    else
      store->PutRowBGR(0, y, source.get(), length);
  }
}
