// Run-length decoding of 4- and 8-bit BMP rows: commands are read only when
// the current run is spent; runs are produced a stretch at a time, so no
// function is called per pixel.
#include "decode/bmp/rle.h"

#include <algorithm>
#include <cstring>

enum : int { kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2 };

void RleReader::ReadCommand(BmpSource& source) {
  if (lineEnding) column = 0;
  lineEnding = false;
  if (padPending) {
    source.Byte();
    padPending = false;
  }
  int a = source.Byte();
  int b = source.Byte();
  highNibbleNext = true;
  literal = false;
  value = 0;
  if (a != 0) {
    remaining = a;
    value = static_cast<uint8_t>(b);
  } else if (b == kEndOfLine) {
    remaining = static_cast<int32_t>((width - column % width) % width);
    lineEnding = true;
  } else if (b == kEndOfBitmap) {
    remaining = 2147483647;
  } else if (b == kDelta) {
    int dx = source.Byte();
    int dy = source.Byte();
    remaining = static_cast<int16_t>(dx + dy * width);  // the sum is a 16-bit number
  } else {
    remaining = b;
    literal = true;
  }
}

void RleReader::Row8(BmpSource& source, uint8_t* row) {
  int32_t x = 0;
  while (x < width) {
    while (remaining <= 0) ReadCommand(source);
    int32_t n = std::min(remaining, width - x);
    if (literal) {
      source.Copy(row + x, n);
      padPending ^= (n & 1) != 0;
    } else {
      memset(row + x, value, n);
    }
    column += n;
    remaining -= n;
    x += n;
  }
}

void RleReader::Row4(BmpSource& source, uint8_t* row) {
  int32_t x = 0;
  while (x < width) {
    while (remaining <= 0) ReadCommand(source);
    int32_t n = std::min(remaining, width - x);
    bool high = highNibbleNext;
    for (int32_t i = 0; i < n; ++i) {
      if (literal && high) {
        value = static_cast<uint8_t>(source.Byte());
        padPending = !padPending;
      }
      row[x + i] = high ? value >> 4 : value & 15;
      high = !high;
    }
    highNibbleNext = high;
    column += n;
    remaining -= n;
    x += n;
  }
}
