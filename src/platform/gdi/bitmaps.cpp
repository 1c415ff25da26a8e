// Device bitmaps: made monochrome or in the display's own format, rows
// padded to 2 bytes, read and written as raw device bytes, and selected
// into memory device contexts.
#include <algorithm>
#include <cstring>

#include "platform/gdi/display.h"
#include "platform/gdi/gdi_internal.h"

namespace {

constexpr int64_t kMaxBitmapBytes = int64_t(1) << 28;  // refuses sizes no picture row needs

BitmapObject* MakeBitmap(int width, int height, int depth) {
  if (width <= 0 || height <= 0 || !FormatForDepth(depth)) return nullptr;
  if (int64_t(DeviceStride(width, depth)) * height > kMaxBitmapBytes) return nullptr;
  auto* bitmap = new BitmapObject;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->depth = depth;
  bitmap->stride = DeviceStride(width, depth);
  bitmap->bits.assign(size_t(bitmap->stride) * size_t(height), 0);
  return Register(bitmap);
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes == 0 || planes > 24 || bitsPerPixel > 24) return nullptr;
  BitmapObject* bitmap = MakeBitmap(width, height, int(planes * bitsPerPixel));
  if (bitmap && bits) std::memcpy(bitmap->bits.data(), bits, bitmap->bits.size());
  return bitmap;
}

// A screen or window DC's bitmaps take the display's format; a memory DC's
// take the format of the bitmap selected in it, as Windows does.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (!IsLiveDc(dc)) return nullptr;
  int depth = dc->memory && dc->bitmap ? dc->bitmap->depth : TheDisplay().depth;
  return MakeBitmap(width, height, depth);
}

HGDIOBJ SelectBitmap(HDC dc, BitmapObject* bitmap) {
  if (!dc->memory) return nullptr;
  if (bitmap->depth != 1 && bitmap->depth != TheDisplay().depth) return nullptr;
  if (bitmap->selectedInto && bitmap->selectedInto != dc && !bitmap->stock) return nullptr;
  BitmapObject* previous = dc->bitmap;
  if (previous && previous->selectedInto == dc) previous->selectedInto = nullptr;
  dc->bitmap = bitmap;
  if (!bitmap->stock) bitmap->selectedInto = dc;
  return previous;
}

LONG SetBitmapBits(HBITMAP handle, DWORD count, const void* bits) {
  auto* bitmap = As<BitmapObject>(handle, ObjectKind::Bitmap);
  if (!bitmap || !bits) return 0;
  size_t n = std::min<size_t>(count, bitmap->bits.size());
  std::memcpy(bitmap->bits.data(), bits, n);
  return LONG(n);
}

LONG GetBitmapBits(HBITMAP handle, LONG count, void* bits) {
  auto* bitmap = As<BitmapObject>(handle, ObjectKind::Bitmap);
  if (!bitmap || !bits || count <= 0) return 0;
  size_t n = std::min<size_t>(size_t(count), bitmap->bits.size());
  std::memcpy(bits, bitmap->bits.data(), n);
  return LONG(n);
}
