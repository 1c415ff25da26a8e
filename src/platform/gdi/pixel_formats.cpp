// One table of drawing primitives per display depth: how a pixel is stored
// (1 bit MSB first, 4-bit nibbles high first, 8-bit system palette indices,
// RGB565, B,G,R bytes) and how a colour becomes the nearest device value.
#include <cstring>

#include "platform/gdi/display.h"
#include "platform/gdi/gdi_internal.h"

namespace {

// The 16 standard VGA colours in the order of a 4-bit device.
const COLORREF kVgaColours[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// Squared distance orders colours just as the true distance would, so no root is needed. The
// largest result, black against white, is 3 * 255 * 255 = 195075, well within an int.
int Distance(COLORREF a, COLORREF b) {
  int dr = RedOf(a) - RedOf(b), dg = GreenOf(a) - GreenOf(b), db = BlueOf(a) - BlueOf(b);
  return dr * dr + dg * dg + db * db;
}

// Both factors are widened before the multiplication, so the offset is not computed in int.
// Nothing here checks y against the surface height.
inline uint8_t* At(const Surface& s, int y) { return s.bits + size_t(y) * size_t(s.stride); }

// A generic row writer for the depths whose fromRgb does the real work.
template <void (*Put)(uint8_t*, int, uint32_t), uint32_t (*FromRgb)(COLORREF)>
void PutBgrRow(Surface& s, int x, int y, const uint8_t* bgr, int count) {
  uint8_t* row = At(s, y);
  // The source holds blue first while RGB takes red first, hence the reversed indices.
  for (int i = 0; i < count; ++i, bgr += 3) Put(row, x + i, FromRgb(RGB(bgr[2], bgr[1], bgr[0])));
}
template <void (*Put)(uint8_t*, int, uint32_t)>
void PutValueRow(Surface& s, int x, int y, const uint32_t* values, int count) {
  uint8_t* row = At(s, y);
  for (int i = 0; i < count; ++i) Put(row, x + i, values[i]);
}
template <void (*Put)(uint8_t*, int, uint32_t)>
void FillSpan(Surface& s, int x, int y, int count, uint32_t value) {
  uint8_t* row = At(s, y);
  for (int i = 0; i < count; ++i) Put(row, x + i, value);
}

// ---- 1 bit: 1 is white ----
void Put1(uint8_t* row, int x, uint32_t v) {
  // The leftmost pixel is the top bit: x = 10 gives byte 1 and mask 0x20.
  uint8_t mask = uint8_t(0x80 >> (x & 7));
  row[x >> 3] = v ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
}
// Pixels up to the first byte boundary and after the last go one by one; the
// bytes between are written whole.
void PutValueRow1(Surface& s, int x, int y, const uint32_t* values, int count) {
  uint8_t* row = At(s, y);
  int i = 0;
  // With x = 5 and count = 20, this writes pixels 5 to 7, the next loop fills bytes 1 and 2 whole,
  // and the last loop writes pixel 24.
  for (; i < count && ((x + i) & 7) != 0; ++i) Put1(row, x + i, values[i]);
  for (; i + 8 <= count; i += 8) {
    unsigned byte = 0;
    // Shifting left each time leaves the first of the eight values in the top bit, matching Put1.
    for (int k = 0; k < 8; ++k) byte = byte << 1 | (values[i + k] != 0 ? 1u : 0u);
    row[(x + i) >> 3] = uint8_t(byte);
  }
  for (; i < count; ++i) Put1(row, x + i, values[i]);
}
void FillSpan1(Surface& s, int x, int y, int count, uint32_t value) {
  uint8_t* row = At(s, y);
  int i = 0;
  for (; i < count && ((x + i) & 7) != 0; ++i) Put1(row, x + i, value);
  // A span that ends before the first byte boundary leaves i equal to count, so this is 0 and the
  // memset writes nothing.
  const int bytes = (count - i) >> 3;
  std::memset(row + ((x + i) >> 3), value ? 0xFF : 0, size_t(bytes));
  for (i += bytes * 8; i < count; ++i) Put1(row, x + i, value);
}
uint32_t Get1(const Surface& s, int x, int y) { return (At(s, y)[x >> 3] >> (7 - (x & 7))) & 1; }
// The channels sum to at most 765, so the cut is at half: a sum of 382 is black and 383 is white.
uint32_t FromRgb1(COLORREF c) { return RedOf(c) + GreenOf(c) + BlueOf(c) > 382 ? 1 : 0; }
COLORREF ToRgb1(uint32_t v) { return v ? RGB(255, 255, 255) : RGB(0, 0, 0); }

// ---- 4 bits: VGA colour indices, high nibble first ----
void Put4(uint8_t* row, int x, uint32_t v) {
  uint8_t& b = row[x >> 1];
  // The neighbour sharing the byte is kept: writing 0xA at x = 3 turns 0x57 into 0x5A.
  b = (x & 1) ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | ((v & 0x0F) << 4));
}
uint32_t Get4(const Surface& s, int x, int y) {
  uint8_t b = At(s, y)[x >> 1];
  return (x & 1) ? (b & 0x0F) : (b >> 4);
}
uint32_t FromRgb4(COLORREF c) {
  uint32_t best = 0;
  int bestDistance = Distance(c, kVgaColours[0]);
  // An exact match ends the search early.
  for (uint32_t i = 1; i < 16 && bestDistance; ++i) {
    int d = Distance(c, kVgaColours[i]);
    // Strictly less, so a tie keeps the lower index: RGB(64, 0, 0) is 4096 from both black and
    // dark red, and becomes 0.
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}
COLORREF ToRgb4(uint32_t v) { return kVgaColours[v & 15]; }

// ---- 8 bits: indices into the system palette ----
void Put8(uint8_t* row, int x, uint32_t v) { row[x] = uint8_t(v); }
uint32_t Get8(const Surface& s, int x, int y) { return At(s, y)[x]; }
// The index holds only for the present system palette; once a slot is recoloured, the same colour
// may map elsewhere.
uint32_t FromRgb8(COLORREF c) { return NearestSystemColour(c); }
COLORREF ToRgb8(uint32_t v) {
  const PALETTEENTRY& e = TheDisplay().systemPalette[v & 255];
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

// ---- 16 bits: RGB565, low byte first ----
void Put16(uint8_t* row, int x, uint32_t v) {
  row[2 * x] = uint8_t(v);
  row[2 * x + 1] = uint8_t(v >> 8);
}
uint32_t Get16(const Surface& s, int x, int y) {
  const uint8_t* p = At(s, y) + 2 * x;
  return p[0] | (p[1] << 8);
}
// Low bits are dropped, not rounded: RGB(255, 128, 0) becomes 0xFC00.
uint32_t FromRgb16(COLORREF c) { return ((RedOf(c) >> 3) << 11) | ((GreenOf(c) >> 2) << 5) | (BlueOf(c) >> 3); }
COLORREF ToRgb16(uint32_t v) {
  int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  // The top bits are repeated in the low ones so that full intensity comes back as 255; a plain
  // shift would turn 31 into 248. FromRgb16 drops these bits again, so a value survives the round
  // trip.
  return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}
void PutBgr16(Surface& s, int x, int y, const uint8_t* bgr, int count) {
  uint8_t* p = At(s, y) + 2 * x;
  for (int i = 0; i < count; ++i, bgr += 3, p += 2) {
    uint32_t v = ((bgr[2] >> 3) << 11) | ((bgr[1] >> 2) << 5) | (bgr[0] >> 3);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }
}

// ---- 24 bits: blue, green, red bytes ----
void Put24(uint8_t* row, int x, uint32_t v) {
  uint8_t* p = row + 3 * x;
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
}
uint32_t Get24(const Surface& s, int x, int y) {
  const uint8_t* p = At(s, y) + 3 * x;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}
// Blue goes lowest because Put24 stores the low byte first: RGB(1, 2, 3) becomes 0x010203, stored
// as 3, 2, 1.
uint32_t FromRgb24(COLORREF c) { return BlueOf(c) | (GreenOf(c) << 8) | (RedOf(c) << 16); }
COLORREF ToRgb24(uint32_t v) { return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255); }
void PutBgr24(Surface& s, int x, int y, const uint8_t* bgr, int count) {
  // The source is already in device byte order, so the row is copied without conversion.
  std::memcpy(At(s, y) + 3 * x, bgr, size_t(count) * 3);
}

// The initialisers are positional and must follow the field order of PixelFormat. FormatForDepth
// hands out pointers into this table, which stay valid because it is static.
const PixelFormat kFormats[] = {
    {1, FromRgb1, ToRgb1, Get1, PutValueRow1, PutBgrRow<Put1, FromRgb1>, FillSpan1},
    {4, FromRgb4, ToRgb4, Get4, PutValueRow<Put4>, PutBgrRow<Put4, FromRgb4>, FillSpan<Put4>},
    {8, FromRgb8, ToRgb8, Get8, PutValueRow<Put8>, PutBgrRow<Put8, FromRgb8>, FillSpan<Put8>},
    {16, FromRgb16, ToRgb16, Get16, PutValueRow<Put16>, PutBgr16, FillSpan<Put16>},
    {24, FromRgb24, ToRgb24, Get24, PutValueRow<Put24>, PutBgr24, FillSpan<Put24>},
};

}  // namespace

const PixelFormat* FormatForDepth(int depth) {
  for (const PixelFormat& f : kFormats)
    if (f.depth == depth) return &f;
  // A depth without a table row, such as 32, yields null.
  return nullptr;
}

// Rows are padded to whole 16-bit words: 17 pixels at 1 bit take 4 bytes, 5 pixels at 24 bits take
// 16. The 64-bit product keeps a large width from overflowing before the division.
int DeviceStride(int width, int depth) { return int((int64_t(width) * depth + 15) / 16 * 2); }

// The surface borrows the bitmap's pixels, so it must not outlive them.
Surface BitmapObject::AsSurface() { return Surface{width, height, depth, stride, bits.data(), FormatForDepth(depth)}; }
