// The GIF reader's input: blocks read through the file's handle, the 2,048-byte
// window the parser reads from, and the data sub-block framing. A read that
// yields nothing means the file ended early and unwinds the decode.
#include <algorithm>
#include <cstring>

#include "decode/gif/reader.h"
#include "platform/dos.h"
#include "shell/input_watch.h"

namespace {

// _lread's error value counts as the end of the file.
uint32_t ReadSome(FILE* file, uint8_t* buffer, uint32_t count) {
  UINT got = _lread(file, buffer, count);
  if (got == static_cast<UINT>(-1) || got > count) return 0;
  return got;
}

}  // namespace

void GifNextWindow(GifInput& in) {
  if (!in.block) {
    in.windowFill = ReadSome(in.file, in.window, kGifWindowSize);
    in.windowPos = 0;
    if (in.windowFill == 0) DecodeGuard::Abort();
    return;
  }
  if (in.blockPos == in.blockFill) {
    in.blockFill = ReadSome(in.file, in.block, kGifBlockSize);
    in.blockPos = 0;
    if (in.blockFill == 0) DecodeGuard::Abort();
  }
  uint32_t n = std::min<uint32_t>(kGifWindowSize, in.blockFill - in.blockPos);
  std::memcpy(in.window, in.block + in.blockPos, n);
  in.blockPos += n;
  in.windowFill = n;
  in.windowPos = 0;
}

uint16_t GifReadWord(GifInput& in) {
  uint16_t low = GifReadByte(in);
  return static_cast<uint16_t>(low | (GifReadByte(in) << 8));
}

bool GifNextSubBlock(GifInput& in) {
  while (in.subBlockLeft == 0) {
    uint8_t length = GifReadByte(in);
    if (length == 0) return false;
    in.subBlockLeft = length;
  }
  if (in.windowPos == in.windowFill) GifNextWindow(in);
  return true;
}

void GifSkipSubBlocks(GifInput& in) {
  for (;;) {
    while (in.subBlockLeft > 0) {
      if (in.windowPos == in.windowFill) GifNextWindow(in);
      uint32_t n = std::min(in.subBlockLeft, in.windowFill - in.windowPos);
      in.windowPos += n;
      in.subBlockLeft -= n;
    }
    if (!GifNextSubBlock(in)) return;
  }
}
