// The mix of two true-colour frames, written straight into the target in one
// pass, so a fade frame costs one read of each frame and one write.
#include <cstdint>

#include "platform/gdi/gdi_internal.h"

namespace {

// GCC vectorizes loops at -O3 only; these two are the whole cost of a frame.
#if defined(__GNUC__) && !defined(__clang__)
#define PIVORA_VECTORIZE __attribute__((optimize("tree-vectorize")))
#else
#define PIVORA_VECTORIZE
#endif

// One byte each of blue, green, red, mixed in 16-bit lanes: keep + weight is
// 256, so a * keep + b * weight + 128 stays below 65,536.
PIVORA_VECTORIZE void MixBytes(const uint8_t* a, const uint8_t* b, uint8_t* out, int count, unsigned weight) {
  const uint16_t w = uint16_t(weight), keep = uint16_t(256 - weight);
  for (int i = 0; i < count; ++i) out[i] = uint8_t(uint16_t(a[i] * keep + b[i] * w + 128) >> 8);
}

// RGB565 words, low byte first: each channel mixed on its own scale.
PIVORA_VECTORIZE void MixWords(const uint8_t* a, const uint8_t* b, uint8_t* out, int count, unsigned weight) {
  const uint16_t w = uint16_t(weight), keep = uint16_t(256 - weight);
  for (int i = 0; i < count; ++i) {
    const uint16_t p = uint16_t(a[2 * i] | a[2 * i + 1] << 8), q = uint16_t(b[2 * i] | b[2 * i + 1] << 8);
    const uint16_t r = uint16_t((p >> 11) * keep + (q >> 11) * w + 128) >> 8;
    const uint16_t g = uint16_t(((p >> 5) & 63) * keep + ((q >> 5) & 63) * w + 128) >> 8;
    const uint16_t bl = uint16_t((p & 31) * keep + (q & 31) * w + 128) >> 8;
    const uint16_t v = uint16_t(r << 11 | g << 5 | bl);
    out[2 * i] = uint8_t(v);
    out[2 * i + 1] = uint8_t(v >> 8);
  }
}

}  // namespace

BOOL CrossFadeBlt(HDC dest, int x, int y, int width, int height, HDC from, HDC to, int weight) {
  if (!IsLiveDc(dest) || !IsLiveDc(from) || !IsLiveDc(to) || !from->memory || !to->memory) return FALSE;
  Surface d = TargetOf(dest), a = TargetOf(from), b = TargetOf(to);
  if (!d.bits || !a.bits || !b.bits || (d.depth != 16 && d.depth != 24)) return FALSE;
  if (a.depth != d.depth || b.depth != d.depth || x < 0 || y < 0 || width <= 0 || height <= 0) return FALSE;
  if (x + width > d.width || y + height > d.height || x + width > a.width || y + height > a.height ||
      x + width > b.width || y + height > b.height)
    return FALSE;
  const unsigned w = unsigned(weight < 0 ? 0 : weight > 256 ? 256 : weight);
  const int bytes = d.depth / 8;
  for (int r = y; r < y + height; ++r) {
    const size_t at = size_t(x) * size_t(bytes);
    const uint8_t* pa = a.bits + size_t(r) * size_t(a.stride) + at;
    const uint8_t* pb = b.bits + size_t(r) * size_t(b.stride) + at;
    uint8_t* out = d.bits + size_t(r) * size_t(d.stride) + at;
    if (bytes == 3) MixBytes(pa, pb, out, 3 * width, w);
    else MixWords(pa, pb, out, width, w);
  }
  return TRUE;
}
