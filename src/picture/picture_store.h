// The decoded picture: one heap block per stored row (sub-sampled by powers of
// two to fit the size limits and the memory budget), its palette, comment text
// and colour-use counts, plus the layout maps through which rows are fetched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/palette.h"
#include "platform/windows.h"

enum : int { kMaxRowBytes = 6000, kMaxRows = 6000, kMaxPictureBytes = 4000000, kCommentSize = 2048,
             kCommentLimit = 2016 };

struct PictureStore {
  uint8_t* rows[kMaxRows];  // entry y: stored row y, or SpareRow
  uint8_t SpareRow[kMaxRowBytes];
  char CommentText[kCommentSize];
  int16_t CommentLength;
  int16_t width, height;
  int16_t aspectX, aspectY;
  int16_t bytesPerPixel;
  int16_t SubSample;
  PaletteBlock palette;
  int16_t BorderIndex;
  // Layout results.
  int16_t RowMap[kMaxRows];
  int16_t ColumnMap[kMaxRows];
  int16_t outputX, outputWidth, outputY, outputHeight;
  int16_t Orientation;
  // The Rotate value that stands the stored picture upright (a reader sets
  // it from the file after Reset, which clears it); composed with the user's.
  int16_t UprightTurn;
  // The heap blocks behind the rows and the bytes each can hold. Blocks are
  // kept across Reset when large enough, and past the new height while they
  // add up to no more than the store's cap, so a new picture (or the
  // placeholder between two) does not free and take them again.
  uint8_t* rowBlocks[kMaxRows];
  int16_t rowCapacity[kMaxRows];
  int16_t blockRows;  // one past the last entry of rowBlocks that holds a block
  int64_t blockBytes;  // sum of rowCapacity
  bool laidOut;  // GetRow only fills until Layout has run after Reset

  static PictureStore* Create();
  static void Destroy(PictureStore* store);

  void Reset(int16_t width, int16_t height, int16_t aspectX, int16_t aspectY, int16_t bytesPerPixel, int16_t fill,
             int16_t memoryPercent);
  void PutRow(int16_t x, int16_t y, const uint8_t* plane0, const uint8_t* plane1, const uint8_t* plane2,
              int16_t length, int16_t transparent);
  // PutRow's rules for three-byte pictures, fed one interleaved blue, green,
  // red row; a one-byte picture takes nothing from it.
  void PutRowBGR(int16_t x, int16_t y, const uint8_t* bgr, int16_t length);
  void SetPalette(const PaletteBlock& block);
  void SetGreyPalette();
  void AddCommentChar(int ch);
  const char* CommentLine(int n) const;
  int16_t BytesPerPixel() const { return bytesPerPixel; }
  void RankColours();
  void RankedPalette(PaletteBlock* block) const;
  void SetDeviceIndices(const uint8_t* table);

  void Layout(int16_t areaWidth, int16_t areaHeight, int16_t logPixelsX, int16_t logPixelsY, int16_t rotate,
              int16_t zoomFactor, int16_t autoScale, int16_t showComments);
  void OutputRect(RECT* rect) const;  // right and bottom inclusive
  void GetRow(int16_t x, int16_t y, uint8_t* buffer, int16_t length) const;
};

// Colour statistics, one set for the program, reset with the store.
struct ColourStats {
  int32_t UseCounts[256];
  uint8_t RankOf[256];
  uint8_t OutputIndex[256];
};
extern ColourStats gColourStats;

// The one store of the program (null until PictureStore::Create at start-up).
extern PictureStore* gPictureStore;

void ReduceRatio(int32_t* p, int32_t* q);

// Tests replace the row allocator to make row allocations fail; nullptr
// restores malloc.
void SetRowAllocatorForTesting(void* (*allocate)(size_t));
