// Private to the GIF reader: its program-wide state (screen, colour tables,
// current image, LZW tables), the block input over the file's handle and the
// image decoder. DecodeGif in decode.h is the only public entry.
#pragma once

#include <cstdint>
#include <cstdio>

#include "picture/picture_store.h"
#include "platform/windows.h"

enum : int { kGifBlockSize = 65024, kGifWindowSize = 2048, kGifMaxCodes = 4096, kGifHeadBytes = 8 };

struct GifRgb {
  uint8_t red, green, blue;
};

// Reads the file through its handle in 65,024-byte blocks and hands the parser
// 2,048-byte windows copied out of them; without the large block it reads
// 2,048 bytes straight into the window. An empty refill unwinds the decode.
struct GifInput {
  FILE* file;
  uint8_t* block;  // kGifBlockSize bytes, or null: read straight into window
  uint32_t blockFill, blockPos;
  uint32_t windowFill, windowPos;
  uint32_t subBlockLeft;  // data bytes left in the current sub-block
  uint8_t window[kGifWindowSize];
};

void GifNextWindow(GifInput* in);
inline uint8_t GifReadByte(GifInput* in) {
  if (in->windowPos == in->windowFill) GifNextWindow(in);
  return in->window[in->windowPos++];
}
uint16_t GifReadWord(GifInput* in);
// Moves to the next data sub-block when the current one is used up; false when
// the next length is 0 (the terminator, consumed), which ends the data.
bool GifNextSubBlock(GifInput* in);
// Drops the rest of the current data sub-blocks up to and including the terminator.
void GifSkipSubBlocks(GifInput* in);

// The image being decoded: position, size, interlace pass and the row being filled.
struct GifImage {
  uint16_t left, top, width, height;
  bool interlaced;
  int16_t localCount;
  int32_t line;  // current line within the image
  int16_t pass;  // 0..3 interlace passes, 4 plain
  uint8_t* row;  // width bytes and kGifHeadBytes of slack
  uint32_t rowFill;
};

// Besides prefix and suffix, each entry keeps its string's first 8 bytes, so a
// short string is one 8-byte copy and a long one walks only past its 8th byte.
// Strings are written with up to 8 bytes of slack after them.
struct GifLzwTables {
  uint16_t prefix[kGifMaxCodes];
  uint16_t length[kGifMaxCodes];  // string length of each entry
  uint8_t suffix[kGifMaxCodes];
  uint8_t head[kGifMaxCodes][kGifHeadBytes];
  uint8_t stack[kGifMaxCodes + kGifHeadBytes];
};

struct GifState {
  uint16_t screenWidth, screenHeight;
  uint8_t background;
  int16_t globalCount;
  GifRgb globalTable[256];
  GifRgb localTable[256];
  int16_t transparent;  // -1: none
  GifImage image;
  GifLzwTables lzw;
};
extern GifState gGif;

// Tests switch the large input block off to exercise the 2,048-byte reads.
extern bool gGifNoLargeBlock;

// Decodes the LZW data of the current image (min code size byte already read)
// into rows handed to the store.
void GifDecodeImageData(GifInput* in, int minCodeSize, PictureStore* store, HWND window);
