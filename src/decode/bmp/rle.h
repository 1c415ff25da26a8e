// The run-length decoder of 4- and 8-bit BMP files. Its state persists across
// rows, so a run may carry on into the next row; each call fills one row.
#pragma once

#include <cstdint>

#include "decode/bmp/source.h"

struct RleReader {
  int32_t width = 0;
  int64_t column = 0;     // pixels since the start or the last completed end of line
  int32_t remaining = 0;  // pixels left in the current run
  uint8_t value = 0;      // run value; for 4-bit files a byte of two pixels
  bool literal = false;   // pixels come straight from the file
  bool padPending = false;
  bool highNibbleNext = false;
  bool lineEnding = false;  // the current run is an end of line: column restarts after it

  explicit RleReader(int32_t w) : width(w) {}

  // Fill width pixels of the row, one palette index per byte.
  void Row8(BmpSource& source, uint8_t* row);
  void Row4(BmpSource& source, uint8_t* row);

 private:
  void ReadCommand(BmpSource& source);
};
