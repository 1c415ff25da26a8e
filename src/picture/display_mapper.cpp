// The display mapper's once-per-picture work: deciding on dithering, folding
// brightness and the tone curves into the colour tables, building and
// realising the display palette and learning the device's pixel values.
#include <algorithm>
#include <cstring>
#include <new>

#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "shell/program.h"

MapperState gMapperState;
DisplayMapper* gDisplayMapper = nullptr;

// Returns null when memory runs out, leaving gMapperState as it was. Otherwise the caller owns the
// mapper and ends it with Destroy.
DisplayMapper* DisplayMapper::Create() {
  auto* mapper = new (std::nothrow) DisplayMapper;
  if (!mapper) return nullptr;
  std::memset(mapper, 0, sizeof *mapper);
  gMapperState.dither = 1;
  gMapperState.colour = 1;
  gMapperState.colourCount = 2;
  std::memset(gMapperState.DisplayTables, 255, sizeof gMapperState.DisplayTables);
  return mapper;
}

void DisplayMapper::Destroy(DisplayMapper* mapper) { delete mapper; }

int16_t EffectiveDither(int bytesPerPixel, int displayDepth, int16_t ditherDisplay) {
  return bytesPerPixel > 1 && displayDepth <= 8 ? 1 : ditherDisplay;
}

namespace {

// Step 5 leaves v alone. Lower steps scale it towards 0, higher ones shrink its distance from 255:
// v = 100 gives 40 at b = 2 and 255 - 155 * 2 / 5 = 193 at b = 8. The result fits a byte only for
// b in 0..10, which PrepareTables ensures by clamping.
uint8_t Brighten(int v, int b) {
  if (b < 5) return static_cast<uint8_t>(v * b / 5);
  if (b > 5) return static_cast<uint8_t>(255 - (255 - v) * (10 - b) / 5);
  return static_cast<uint8_t>(v);
}

}  // namespace

void DisplayMapper::PrepareTables(const PaletteBlock& block, int16_t dither, int16_t colour, int16_t brightness,
                                  int16_t contrast) {
  MapperState& m = gMapperState;
  m.dither = dither;
  m.colour = colour;
  // Entries from the palette's count on keep 255, so an index past the last colour reads as full
  // brightness here.
  std::memset(m.DisplayTables, 255, sizeof m.DisplayTables);
  const int count = std::min<int>(block.count, 256);
  m.colourCount = static_cast<int16_t>(count);
  // Settings outside the curves' and the brightness scale's range are clamped.
  const int b = std::clamp<int>(brightness, 0, 10);
  const int c = std::clamp<int>(contrast, 1, 9);
  const uint8_t* displayCurve = ToneCurves[c - 1];
  // Dithering takes the curve two steps up, stopping at the eighth: contrast 5 pairs display curve
  // 5 with dither curve 7, while contrast 9 pairs curve 9 with curve 8.
  const uint8_t* ditherCurve = ToneCurves[std::min(c + 2, 8) - 1];
  for (int i = 0; i < count; ++i) {
    const PaletteEntry& e = block.entries[i];
    // Grey is weighed from the untouched colour and then goes through brightness and curve once,
    // like the other three.
    const int values[4] = {e.red, e.green, e.blue, Luminance(e.red, e.green, e.blue)};
    for (int t = 0; t < 4; ++t) {
      const uint8_t v = Brighten(values[t], b);
      m.DitherTables[t][i] = ditherCurve[v];
      m.DisplayTables[t][i] = displayCurve[v];
    }
  }
  // Errors left from the previous picture would otherwise spread into the first rows of this one.
  std::memset(ErrorRows, 0, sizeof ErrorRows);
  m.ScanToggle = 0;
}

// Reads the mode, count and tables that PrepareTables leaves in gMapperState, so that must run
// first.
void DisplayMapper::FillPalette(PaletteBlock* block) const {
  const MapperState& m = gMapperState;
  block->version = 0x300;
  if (m.dither) {
    block->count = m.colour ? 8 : 2;
    for (int k = 0; k < block->count; ++k) {
      const bool white = !m.colour && k == 1;
      // The bits of k are red 4, green 2 and blue 1, so k = 5 gives 255, 0, 255. Without colour,
      // entry 0 is black and entry 1 white.
      const auto on = [&](int bit) { return static_cast<uint8_t>(white || (m.colour && (k & bit)) ? 255 : 0); };
      block->entries[k] = PaletteEntry{on(4), on(2), on(1), 0};
    }
    return;
  }
  block->count = static_cast<uint16_t>(m.colourCount);
  for (int i = 0; i < m.colourCount; ++i) {
    if (m.colour) {
      block->entries[i] = PaletteEntry{m.DisplayTables[0][i], m.DisplayTables[1][i], m.DisplayTables[2][i], PC_NOCOLLAPSE};
    } else {
      const uint8_t grey = m.DisplayTables[3][i];
      block->entries[i] = PaletteEntry{grey, grey, grey, PC_NOCOLLAPSE};
    }
  }
}

namespace {

// Steps 2 and 3 of BuildPalette with the block in hand: tables, palette, realise.
void MakeDisplayPalette(DisplayMapper* mapper, HDC dc, PaletteBlock* block, int16_t dither, int16_t colorDisplay,
                        int16_t brightness, int16_t contrast) {
  // The block serves twice: PrepareTables reads the picture's colours from it, then FillPalette
  // overwrites them with the display's. Swapping the two would lose the stored colours.
  gPictureStore->RankedPalette(block);
  mapper->PrepareTables(*block, dither, colorDisplay, brightness, contrast);
  mapper->FillPalette(block);
  if (gMapperState.displayPalette) DeleteObject(gMapperState.displayPalette);
  gMapperState.displayPalette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(block));
  if (gMapperState.displayPalette) {
    SelectPalette(dc, gMapperState.displayPalette, TRUE);
    RealizePalette(dc);
  }
}

}  // namespace

void DisplayMapper::BuildPalette(HDC dc, int16_t paletteDisplay, int16_t ditherDisplay, int16_t colorDisplay,
                                 int16_t brightness, int16_t contrast) {
  if (!gPictureStore) return;
  const int16_t dither = EffectiveDither(gPictureStore->BytesPerPixel(),
                                         GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), ditherDisplay);
  auto* block = new (std::nothrow) PaletteBlock;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 256, 1);
  // Must come before SetDIBits below, which resolves palette indices through the palette selected
  // into dc.
  if (block) MakeDisplayPalette(this, dc, block, dither, colorDisplay, brightness, contrast);

  BITMAPINFOHEADER& h = RowBitmapInfo.header;
  h.biWidth = 256;
  h.biHeight = 1;
  h.biBitCount = 8;
  h.biSizeImage = 256;
  // Each index stands for itself unless the read-back below replaces the row with device values.
  for (int i = 0; i < 256; ++i) RowBuffer[i] = static_cast<uint8_t>(i);
  if (dither == 0 && paletteDisplay && bitmap) {
    // Pixel value v of the DIB stands for entry v of the realised palette;
    // reading the bitmap back gives the device value of each entry.
    SetDIBits(dc, bitmap, 0, 1, RowBuffer, RowBitmapInfoPtr(), DIB_PAL_COLORS);
    GetBitmapBits(bitmap, 256, RowBuffer);
  }
  gPictureStore->SetDeviceIndices(RowBuffer);
  if (bitmap) DeleteObject(bitmap);
  delete block;
}
