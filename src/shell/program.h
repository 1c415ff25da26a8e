// Program-wide records of the shell, set up once at start-up: the dithering
// error shares, the output row buffer and the one-row bitmap description.
#pragma once

#include <cstdint>

#include "platform/windows.h"

// Four tables indexed by error + 512 for errors -512..511.
struct ErrorShareTables {
  int8_t share7[1024];
  int8_t share1[1024];
  int8_t share5[1024];
  int8_t share3[1024];
};
extern ErrorShareTables ErrorShares;
void BuildErrorShares();

// One output row: up to 6000 pixels of up to 3 bytes.
extern uint8_t RowBuffer[18000];

// 40-byte header followed by 256 16-bit colour-table entries (identity).
#pragma pack(push, 1)
struct RowBitmapInfoRecord {
  BITMAPINFOHEADER header;
  uint16_t colours[256];
};
#pragma pack(pop)
extern RowBitmapInfoRecord RowBitmapInfo;
void SetUpRowBitmapInfo();
inline const BITMAPINFO* RowBitmapInfoPtr() { return reinterpret_cast<const BITMAPINFO*>(&RowBitmapInfo); }
