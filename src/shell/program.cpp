// Program-wide records of the shell: the dithering error shares, the output
// row buffer and the one-row bitmap description with its identity table.
#include "shell/program.h"

#include <algorithm>
#include <cstring>

ErrorShareTables ErrorShares;
uint8_t RowBuffer[18000];
RowBitmapInfoRecord RowBitmapInfo;

void BuildErrorShares() {
  for (int i = 0; i < 1024; ++i) {
    const int e = std::clamp(i - 512, -127, 127);
    // Arithmetic shifts round towards minus infinity, so the shares of a
    // negative error are never too small and the four add up to e exactly.
    const int one = e >> 4;
    const int five = (5 * e) >> 4;
    const int three = (3 * e) >> 4;
    ErrorShares.share1[i] = static_cast<int8_t>(one);
    ErrorShares.share5[i] = static_cast<int8_t>(five);
    ErrorShares.share3[i] = static_cast<int8_t>(three);
    ErrorShares.share7[i] = static_cast<int8_t>(e - one - five - three);
  }
}

void SetUpRowBitmapInfo() {
  std::memset(&RowBitmapInfo, 0, sizeof RowBitmapInfo);
  BITMAPINFOHEADER& h = RowBitmapInfo.header;
  h.biSize = 40;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  for (int i = 0; i < 256; ++i) RowBitmapInfo.colours[i] = static_cast<uint16_t>(i);
}
