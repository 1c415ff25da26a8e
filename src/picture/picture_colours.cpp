// The store's palette, its comment text, and the ranking of palette indices
// by use from which the display palette and the emitted bytes are built.
#include <algorithm>
#include <cstring>

#include "picture/picture_store.h"

void PictureStore::SetPalette(const PaletteBlock& block) {
  const int count = std::min<int>(block.count, 256);
  palette.version = block.version;
  palette.count = static_cast<uint16_t>(count);
  std::copy(block.entries, block.entries + count, palette.entries);
  int best = 0, brightest = 0;
  for (int i = 0; i < count; ++i) {
    const PaletteEntry& e = block.entries[i];
    const int y = Luminance(e.red, e.green, e.blue);
    if (y > brightest) brightest = y, best = i;
  }
  BorderIndex = static_cast<int16_t>(best);
}

void PictureStore::SetGreyPalette() {
  palette.version = 0x300;
  palette.count = 256;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    palette.entries[i] = PaletteEntry{v, v, v, 0};
  }
  BorderIndex = 255;
}

void PictureStore::AddCommentChar(int ch) {
  const auto c = static_cast<int8_t>(ch);
  if (c == 0) {
    std::memset(CommentText, 0, sizeof CommentText);
    CommentLength = 0;
    return;
  }
  if (CommentLength >= kCommentLimit) return;
  if (c >= 32) {
    CommentText[CommentLength++] = static_cast<char>(c);
  } else if (c == 10) {
    ++CommentLength;  // the zero already there ends the line
  }
}

const char* PictureStore::CommentLine(int n) const {
  // Never step onto the last byte's far side, whatever n is asked for.
  int pos = 0;
  for (int line = 0; line < n && pos < kCommentSize - 1; ++line) {
    pos += static_cast<int>(strnlen(CommentText + pos, kCommentSize - 1 - pos)) + 1;
  }
  return CommentText + std::min(pos, kCommentSize - 1);
}

void PictureStore::RankColours() {
  uint8_t order[256];
  for (int i = 0; i < 256; ++i) order[i] = static_cast<uint8_t>(i);
  // Equal counts keep index order.
  const int32_t* counts = gColourStats.UseCounts;
  std::stable_sort(order, order + 256, [counts](uint8_t a, uint8_t b) { return counts[a] > counts[b]; });
  for (int r = 0; r < 256; ++r) {
    gColourStats.RankOf[order[r]] = static_cast<uint8_t>(r);
    gColourStats.OutputIndex[order[r]] = static_cast<uint8_t>(r);
  }
}

void PictureStore::RankedPalette(PaletteBlock* block) const {
  block->version = 0x300;
  block->count = 256;
  for (int i = 0; i < 256; ++i) block->entries[gColourStats.RankOf[i]] = palette.entries[i];
}

void PictureStore::SetDeviceIndices(const uint8_t* table) {
  for (int i = 0; i < 256; ++i) gColourStats.OutputIndex[i] = table[gColourStats.RankOf[i]];
}
