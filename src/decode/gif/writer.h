// The GIF87a copy writer: one image with a global colour table and an LZW
// encoder of our own (255-byte sub-blocks, one clear code whenever the 4,096
// codes are used up). Steps return false on a write error.
#pragma once

#include <cstdint>
#include <cstdio>

enum : int { kGifDictionarySlots = 16384, kGifMaxCodes = 4096 };

// The dictionary: kGifDictionarySlots words (64 KB) the caller owns (the JPEG
// reader takes them from the library's image pool). A word holds an entry's
// pending code and pixel over its own code, (pending << 8 | pixel) << 12 | code;
// 0 is an empty slot, as no entry's code is 0.
struct GifDictionary {
  uint32_t* slots;
};

struct GifWriter {
  FILE* file = nullptr;
  int width = 0, height = 0;
  GifDictionary dictionary{};
  int minCodeSize = 0;  // m
  int clearCode = 0, endCode = 0, nextCode = 0, codeWidth = 0;
  int pending = -1;  // -1: no pixel fed yet
  uint64_t accumulator = 0;
  int accumulatedBits = 0;  // fewer than 8 between codes
  uint8_t block[255 + 8];    // 8-byte stores may run past the sub-block
  int blockLength = 0;
  bool failed = false;  // a sub-block was not written whole
};

// Output start: remembers the file, size and dictionary; writes nothing.
void GifWriterStart(GifWriter* writer, FILE* file, int width, int height, GifDictionary dictionary);
// Colour map: header, screen descriptor, colour table, image descriptor and
// minimum code size, then the encoder starts with a clear code. With grey set,
// each entry is component 0 repeated; otherwise components 0, 1, 2.
bool GifWriterColourMap(GifWriter* writer, int colours, const uint8_t* const* colourMap, bool grey);
// Rows: count rows of width colour indices each, top to bottom.
bool GifWriterRows(GifWriter* writer, const uint8_t* const* rows, int count);
// Output end: pending and end codes, last sub-block, terminator, trailer, flush.
bool GifWriterEnd(GifWriter* writer);
