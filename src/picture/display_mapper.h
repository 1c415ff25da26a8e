// Maps fetched rows to display pixels: builds and realises the display
// palette once per picture, then passes rows through, tones them, or dithers
// them (serpentine error diffusion) to eight colours or black and white.
#pragma once

#include <cstdint>

#include "picture/palette.h"
#include "platform/windows.h"

enum : int { kErrorSlots = 6002 };  // 6000 pixels plus the two guard slots

struct DisplayMapper {
  uint8_t ScratchRow[6000];
  int8_t ErrorRows[3][2][kErrorSlots];  // red (or grey), green, blue

  static DisplayMapper* Create();
  static void Destroy(DisplayMapper* mapper);

  void BuildPalette(HDC dc, int16_t paletteDisplay, int16_t ditherDisplay, int16_t colorDisplay, int16_t brightness,
                    int16_t contrast);
  void PrepareTables(const PaletteBlock& block, int16_t dither, int16_t colour, int16_t brightness, int16_t contrast);
  void FillPalette(PaletteBlock* block) const;
  void MapRow(uint8_t* row, int16_t length, int16_t bytesPerPixel);
};

// State held once for the program beside the mapper.
struct MapperState {
  int16_t dither;
  int16_t colour;
  int16_t colourCount;
  int16_t ScanToggle;
  uint8_t DisplayTables[4][256];  // red, green, blue, grey
  uint8_t DitherTables[4][256];
  HPALETTE displayPalette;  // deleted at shut-down
};
extern MapperState gMapperState;
extern DisplayMapper* gDisplayMapper;

extern const uint8_t (&ToneCurves)[9][256];

// The dithering in force: colour triples on a display of at most 8 bits are
// always dithered, everything else as the DitherDisplay setting says.
int16_t EffectiveDither(int bytesPerPixel, int displayDepth, int16_t ditherDisplay);  // curves 1..9 at [0..8]
