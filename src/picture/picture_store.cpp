// The picture store: sizing and allocation of the rows (Reset), the strided
// copy of source rows (PutRow, PutRowBGR) with the colour-use counts, and
// teardown. Palette, comment and ranking operations live in picture_colours.cpp.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "picture/picture_store.h"

ColourStats gColourStats;
PictureStore* gPictureStore = nullptr;

namespace {

void ResetColourStats() {
  for (int i = 0; i < 256; ++i) {
    gColourStats.UseCounts[i] = 256 - i;
    gColourStats.RankOf[i] = static_cast<uint8_t>(i);
    gColourStats.OutputIndex[i] = static_cast<uint8_t>(i);
  }
}

void ReleaseBlock(PictureStore* store, int y) {
  store->blockBytes -= store->rowCapacity[y];
  std::free(store->rowBlocks[y]);
  store->rowBlocks[y] = nullptr;
  store->rowCapacity[y] = 0;
}

}  // namespace

// Zeroed by calloc: the area filter's tables (most of the store) take
// memory only once a layout uses them.
static_assert(std::is_trivially_default_constructible_v<PictureStore>);

PictureStore* PictureStore::Create() {
  auto* store = static_cast<PictureStore*>(std::calloc(1, sizeof(PictureStore)));
  if (!store) return nullptr;
  store->width = store->height = 16;
  store->aspectX = store->aspectY = 1;
  store->bytesPerPixel = 1;
  store->SubSample = 1;
  store->outputWidth = store->outputHeight = 16;
  store->allocateRow = std::malloc;
  ResetColourStats();
  return store;
}

void PictureStore::Destroy(PictureStore* store) {
  if (!store) return;
  for (int y = 0; y < kMaxFullSide; ++y) ReleaseBlock(store, y);
  std::free(store);
}

// Free memory x percent / 100, at most the path's cap; 64-bit so nothing overflows.
int64_t PictureStore::MemoryBudget(int16_t memoryPercent) const {
  const int64_t percent = std::max<int16_t>(memoryPercent, 0);
  const int64_t budget = static_cast<int64_t>(GetFreeSpace(0)) * percent / 100;
  return std::min<int64_t>(budget, fit.fullResolution ? kMaxFullPictureBytes : kMaxPictureBytes);
}

void PictureStore::FitNeed(int16_t upright, int* needWidth, int* needHeight) const {
  // Beyond the layout's largest box nothing more is shown.
  int w = std::clamp<int>(fit.width, 16, kMaxRows), h = std::clamp<int>(fit.height, 16, kMaxRows);
  if ((fit.rotate ^ upright) & 1) std::swap(w, h);
  *needWidth = w;
  *needHeight = h;
}

void PictureStore::Reset(int16_t newWidth, int16_t newHeight, int16_t newAspectX, int16_t newAspectY,
                         int16_t newBytesPerPixel, int16_t fill, int16_t memoryPercent) {
  // Readers only ever ask for 1 or 3; anything else would break the row sizes.
  const int bpp = newBytesPerPixel == 3 ? 3 : 1;
  int w = std::max<int>(newWidth, 16);
  int h = std::max<int>(newHeight, 16);
  int factor = 1;
  auto halve = [&] { w /= 2, h /= 2, factor *= 2; };
  if (fit.fullResolution) {
    // Halved only while the picture still covers the screen, as turned.
    int needW, needH;
    FitNeed(nextUprightTurn, &needW, &needH);
    while (w > kMaxFullSide || h > kMaxFullSide) halve();
    while (w / 2 >= needW && h / 2 >= needH) halve();
  } else {
    while (w * bpp > kMaxRowBytes) halve();
    while (h > kMaxRows) halve();
  }
  const int64_t budget = MemoryBudget(memoryPercent);
  while (static_cast<int64_t>(w) * h * bpp > budget) halve();

  aspectX = newAspectX;
  aspectY = newAspectY;
  bytesPerPixel = static_cast<int16_t>(bpp);
  SubSample = static_cast<int16_t>(factor);
  UprightTurn = nextUprightTurn;
  nextUprightTurn = 0;
  laidOut = false;

  // One heap block per row; a row whose block cannot be had shares SpareRow.
  // Blocks held, in use or not, stay within the cap or this picture's size.
  const int rowBytes = w * bpp;
  const int64_t keepCap = std::max<int64_t>(kMaxPictureBytes, static_cast<int64_t>(rowBytes) * h);
  // Blocks past the new height are only looked at when some must go.
  const bool trim = blockBytes + static_cast<int64_t>(rowBytes) * h > keepCap;
  const int limit = std::max({h, static_cast<int>(height), trim ? static_cast<int>(blockRows) : 0});
  int64_t heldBytes = 0;
  int lastBlock = 0;
  for (int y = 0; y < limit; ++y) {
    // Room is left for the rows still to come at their exact size.
    const int64_t ahead = y < h ? static_cast<int64_t>(h - y - 1) * rowBytes : 0;
    const bool over = heldBytes + rowCapacity[y] + ahead > keepCap;
    if (y < h) {
      if (rowCapacity[y] < rowBytes || (over && rowCapacity[y] > rowBytes)) {
        ReleaseBlock(this, y);
        rowBlocks[y] = static_cast<uint8_t*>(allocateRow(rowBytes));
        rowCapacity[y] = rowBlocks[y] ? rowBytes : 0;
        blockBytes += rowCapacity[y];
      }
      rows[y] = rowBlocks[y] ? rowBlocks[y] : SpareRow;
      std::memset(rows[y], static_cast<uint8_t>(fill), rowBytes);
    } else {
      rows[y] = nullptr;
      if (over) ReleaseBlock(this, y);
    }
    heldBytes += rowCapacity[y];
    if (rowBlocks[y]) lastBlock = y + 1;
  }
  width = static_cast<int16_t>(w);
  height = static_cast<int16_t>(h);
  blockRows = static_cast<int16_t>(std::max(lastBlock, limit < blockRows ? static_cast<int>(blockRows) : 0));
  ResetColourStats();
}

void PictureStore::PutRow(int16_t x, int16_t y, const uint8_t* plane0, const uint8_t* plane1, const uint8_t* plane2,
                          int16_t length, int16_t transparent) {
  const int f = SubSample;
  if (f <= 0 || y % f != 0) return;
  const int sx = x / f, sy = y / f, n = length / f;
  if (sx < 0 || sy < 0 || n <= 0 || sx > width - 1 || sy > height - 1 || sx + n > width) return;
  uint8_t* row = rows[sy];
  if (!row || !plane0) return;
  if (bytesPerPixel == 1) {
    uint8_t* out = row + sx;
    int32_t* counts = gColourStats.UseCounts;
    if (transparent < 0) {
      for (int i = 0; i < n; ++i) {
        const uint8_t index = plane0[i * f];
        out[i] = index;
        ++counts[index];
      }
    } else {
      for (int i = 0; i < n; ++i) {
        const uint8_t index = plane0[i * f];
        if (index != transparent) out[i] = index;
        ++counts[index];
      }
    }
    return;
  }
  if (!plane1 || !plane2) return;
  uint8_t* out = row + sx * 3;
  for (int i = 0; i < n; ++i) {
    out[3 * i] = plane2[i * f];
    out[3 * i + 1] = plane1[i * f];
    out[3 * i + 2] = plane0[i * f];
  }
}

void PictureStore::PutRowBGR(int16_t x, int16_t y, const uint8_t* bgr, int16_t length) {
  const int f = SubSample;
  if (bytesPerPixel != 3 || f <= 0 || y % f != 0) return;
  const int sx = x / f, sy = y / f, n = length / f;
  if (sx < 0 || sy < 0 || n <= 0 || sx > width - 1 || sy > height - 1 || sx + n > width) return;
  uint8_t* out = rows[sy];
  if (!out || !bgr) return;
  out += sx * 3;
  if (f == 1) {
    std::memcpy(out, bgr, static_cast<size_t>(n) * 3);
    return;
  }
  // Four bytes a pixel, the fourth overwritten by the next; the last takes three.
  const ptrdiff_t step = static_cast<ptrdiff_t>(f) * 3;
  for (int i = 0; i < n - 1; ++i) std::memcpy(out + 3 * i, bgr + i * step, 4);
  std::memcpy(out + 3 * (n - 1), bgr + (n - 1) * step, 3);
}
