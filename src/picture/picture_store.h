// The decoded picture: one heap block per stored row (sub-sampled by powers of
// two to fit the size limits and the memory budget), its palette, comment text
// and colour-use counts, plus the layout maps through which rows are fetched
// (and, with FullResolution, the area filter that shrinks colour pictures).
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/palette.h"
#include "platform/windows.h"

enum : int { kMaxRowBytes = 6000, kMaxRows = 6000, kMaxPictureBytes = 4000000, kCommentSize = 2048,
             kCommentLimit = 2016 };
// The limits with FullResolution on: sides up to 16384 pixels, so a row of
// three-byte pixels up to 49,152 bytes, and 64 MiB (within the share of free
// memory): room for a picture twice a 2560 x 1440 screen in each direction,
// or a 4K screen's worth two and a half times over.
inline constexpr int kMaxFullSide = 16384, kMaxFullRowBytes = 3 * kMaxFullSide, kMaxFullPictureBytes = 64 << 20;
// Weights of the area filter add up to this for each output position.
inline constexpr int kAreaOne = 1 << 16;

// What the show fits the next picture into, set before each decode. With
// fullResolution on, Reset sub-samples a picture only while it still covers
// width x height once turned, and Layout shrinks colour pictures by area.
struct FitTarget {
  int16_t fullResolution;
  int16_t width, height;  // the layout's area times the zoom, in screen pixels
  int16_t rotate;         // the user's Rotate; an odd one swaps the sides
};

// The area filter across output rows: output row v averages `taps` stored
// lines from first[v] on, line j weighing weights[v * taps + j] (0 where v
// needs fewer). At most (stored / output + 2) taps, so kMaxFullSide +
// 2 x kMaxRows weights in all.
struct AreaLines {
  int16_t first[kMaxRows];
  int16_t taps;
  uint16_t weights[kMaxFullSide + 2 * int{kMaxRows}];
};

// The area filter along output rows, two output pixels at a time: pixels
// 2p and 2p + 1 average stored positions from first[p] + q and from
// first[p] + q + 1, q below taps, by lanes 0 to 2 and 3 to 5 of
// weights[p * taps + q] (one lane a colour byte; lanes 6 and 7 weigh 0).
// Built only when the picture is shrunk in that direction; then taps is at
// most 2 x stored / output + 1 (so at most kMaxAreaPairTaps, an output side
// being at least 16), and pairs x taps at most stored + output / 2 +
// stored / output + 1.
inline constexpr int kMaxAreaPairTaps = 2 * kMaxFullSide / 16 + 1;
struct AreaPairs {
  int16_t first[kMaxRows / 2];
  int16_t taps;
  uint16_t weights[kMaxFullSide + int{kMaxRows}][8];
};

// Output rows of a transposed layout whose lines are summed together.
inline constexpr int kAreaBlockRows = 32;

struct PictureStore {
  uint8_t* rows[kMaxFullSide];  // entry y: stored row y, or SpareRow
  uint8_t SpareRow[kMaxFullRowBytes];
  char CommentText[kCommentSize];
  // "YYYY:MM:DD HH:MM:SS" from the picture's EXIF DateTimeOriginal, or empty;
  // emptied before each decode, set by readers that find one.
  char DateTaken[20];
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
  // The Rotate value that stands the stored picture upright, composed with
  // the user's. Reset takes it from nextUprightTurn, which a reader that knows
  // the turn before Reset (JPEG, from EXIF) sets, so the size fits the turn.
  int16_t UprightTurn;
  int16_t nextUprightTurn;
  FitTarget fit;
  // Area filter of the last layout, used by GetRow when areaFilter is set;
  // areaPairs only when areaColumnsShrink.
  bool areaFilter, areaColumnsShrink;
  AreaLines areaLines;
  AreaPairs areaPairs;
  // GetRow's sums of the lines under output rows: one row's, or, when the
  // layout is transposed, those of a block of rows found in one sweep over
  // the stored rows (each a heap block of its own, so visited once for
  // them all). Room past them for the last pair's reads (eight lanes from
  // its last tap on), which weigh 0.
  struct AreaSums {
    uint32_t layout;  // the layout they belong to; 0: none
    int16_t first, count, from, to;  // output rows, stored positions
    uint16_t sums[kAreaBlockRows][3 * (kMaxFullSide + kMaxAreaPairTaps + 2)];
  };
  mutable AreaSums areaSums;
  uint32_t layoutCount;  // layouts so far, from 1
  // The heap blocks behind the rows and the bytes each can hold. Blocks are
  // kept across Reset when large enough, and past the new height while they
  // add up to no more than the store's cap, so a new picture (or the
  // placeholder between two) does not free and take them again.
  uint8_t* rowBlocks[kMaxFullSide];
  int32_t rowCapacity[kMaxFullSide];
  int16_t blockRows;  // one past the last entry of rowBlocks that holds a block
  int64_t blockBytes;  // sum of rowCapacity
  bool laidOut;  // GetRow only fills until Layout has run after Reset
  // Where row blocks come from: malloc, or a source that fails to show how
  // the store copes without memory.
  void* (*allocateRow)(size_t);

  static PictureStore* Create();
  static void Destroy(PictureStore* store);

  void Reset(int16_t width, int16_t height, int16_t aspectX, int16_t aspectY, int16_t bytesPerPixel, int16_t fill,
             int16_t memoryPercent);
  // With fit.fullResolution: the least size, in the picture's own frame, that
  // Reset keeps a picture at when it will be turned upright by `upright`.
  void FitNeed(int16_t upright, int* width, int* height) const;
  // The bytes a picture may take: the share of free memory, at most the cap
  // of the path in use.
  int64_t MemoryBudget(int16_t memoryPercent) const;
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

