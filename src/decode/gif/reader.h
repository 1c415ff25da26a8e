// Private to the GIF reader: the context record one decode owns (screen, colour
// tables, current image, LZW tables, block input over the file's handle) and
// the functions that take it. DecodeGif in decode.h is the only public entry.
#pragma once

#include <cstdint>
#include <cstdio>

#include "picture/picture_store.h"
#include "platform/windows.h"

enum : int { kGifBlockSize = 65024, kGifWindowSize = 2048, kGifMaxCodes = 4096, kGifChunkBytes = 8 };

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

void GifNextWindow(GifInput& in);
inline uint8_t GifReadByte(GifInput& in) {
  if (in.windowPos == in.windowFill) GifNextWindow(in);
  return in.window[in.windowPos++];
}
uint16_t GifReadWord(GifInput& in);
// Moves to the next data sub-block when the current one is used up; false when
// the next length is 0 (the terminator, consumed), which ends the data.
bool GifNextSubBlock(GifInput& in);
// Drops the rest of the current data sub-blocks up to and including the terminator.
void GifSkipSubBlocks(GifInput& in);

// The image being decoded: position, size, interlace pass and the row being filled.
struct GifImage {
  uint16_t left, top, width, height;
  bool interlaced;
  int16_t localCount;
  int32_t line;  // current line within the image
  int16_t pass;  // 0..3 interlace passes, 4 plain
  uint8_t* row;  // width bytes and kGifChunkBytes of slack; null between images
  uint32_t rowFill;
};

// A string of length L is cut into 8-byte chunks from its start; an entry keeps
// its last chunk (1 to 8 bytes, zero above) and the code of the string before
// that chunk, so writing a string is one 8-byte store per chunk, last first.
// Strings are written with up to 8 bytes of slack after them.
struct GifLzwTables {
  uint64_t chunk[kGifMaxCodes];  // little-endian: byte k of the chunk at bits 8k
  uint16_t before[kGifMaxCodes];  // code of the first 8 * floor((L - 1) / 8) bytes
  uint16_t length[kGifMaxCodes];
  uint8_t spill[kGifMaxCodes + kGifChunkBytes];  // a string that crosses rows
};

// Everything one DecodeGif call works on; it lives and dies with that call.
struct GifContext {
  GifInput in;
  uint16_t screenWidth, screenHeight;
  uint8_t background;
  int16_t globalCount;
  GifRgb globalTable[256];
  GifRgb localTable[256];
  int16_t transparent;  // -1: none
  GifImage image;
  GifLzwTables lzw;
  PictureStore* store;
  HWND window;
  bool refused;  // an image over the decoding bound: the placeholder stays
};

// Tests switch the large input block off to exercise the 2,048-byte reads.
extern bool gGifNoLargeBlock;

// Decodes the LZW data of the current image (min code size byte already read)
// into rows handed to the store.
void GifDecodeImageData(GifContext& gif, int minCodeSize);
