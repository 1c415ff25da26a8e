// The 8-bit system palette as the show uses it: a 256-colour picture
// palette realised in the background, its device values read back through
// a 256 x 1 bitmap, then realised in the foreground and drawn as device bits.
#include <gtest/gtest.h>

#include "gdi_test_util.h"

namespace {

const Rgb kStatics[20] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                          {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
                          {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
                          {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

Rgb SystemColour(int slot) {
  const PALETTEENTRY& e = TheDisplay().systemPalette[slot];
  return Rgb{e.peRed, e.peGreen, e.peBlue};
}

// Entries 0..235 are (i, g, 200); entry 236 + k is (10k, g + 1, 200), one
// step from entry 10k, which it must be matched to once the 236 free slots
// are gone.
PaletteBlock PictureBlock(int green) {
  PaletteBlock block;
  block.count = 256;
  for (int i = 0; i < 256; ++i) {
    const bool late = i >= 236;
    block.entries[i] = PALETTEENTRY{BYTE(late ? 10 * (i - 236) : i), BYTE(green + late), 200, PC_NOCOLLAPSE};
  }
  return block;
}

Rgb EntryColour(const PaletteBlock& b, int i) {
  return Rgb{b.entries[i].peRed, b.entries[i].peGreen, b.entries[i].peBlue};
}

int ExpectedDeviceValue(int entry) { return entry < 236 ? 10 + entry : 10 + 10 * (entry - 236); }

// What the palette builder does: realise in the background, then learn each
// entry's device value through SetDIBits(DIB_PAL_COLORS) and GetBitmapBits.
std::vector<uint8_t> ReadDeviceValues(HDC dc, HPALETTE palette, UINT* taken) {
  SelectPalette(dc, palette, TRUE);
  *taken = RealizePalette(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 256, 1);
  DibInfo info = PaletteRowInfo(256);
  uint8_t row[256];
  for (int i = 0; i < 256; ++i) row[i] = uint8_t(i);
  EXPECT_EQ(SetDIBits(dc, bitmap, 0, 1, row, info.get(), DIB_PAL_COLORS), 1);
  std::vector<uint8_t> values(256);
  EXPECT_EQ(GetBitmapBits(bitmap, 256, values.data()), 256);
  DeleteObject(bitmap);
  return values;
}

class PaletteRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigureDisplay(256, 4, 8);
    window = GetDC(reinterpret_cast<HWND>(0x40));
  }
  void TearDown() override { ReleaseDC(nullptr, window); }

  // What the show does with the values: a row of device bits blitted from a
  // memory DC, with the palette realised in the foreground.
  void DrawDeviceRow(HPALETTE palette, const std::vector<uint8_t>& values, int y) {
    HDC memory = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateCompatibleBitmap(window, 256, 1);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SelectPalette(memory, palette, FALSE);
    SelectPalette(window, palette, FALSE);
    EXPECT_EQ(RealizePalette(window), 0u) << "the same palette keeps its slots";
    EXPECT_EQ(SetBitmapBits(bitmap, 256, values.data()), 256);
    EXPECT_TRUE(BitBlt(window, 0, y, 256, 1, memory, 0, 0, SRCCOPY));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }

  HDC window = nullptr;
};

TEST_F(PaletteRoundTrip, DeviceBitsShowThePictureColours) {
  const PaletteBlock block = PictureBlock(100);
  HPALETTE palette = CreatePalette(block.get());
  UINT taken = 0;
  const std::vector<uint8_t> values = ReadDeviceValues(window, palette, &taken);
  EXPECT_EQ(taken, 236u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(values[i], ExpectedDeviceValue(i)) << "entry " << i;
  for (int n = 0; n < 20; ++n) {
    int slot = n < 10 ? n : 236 + n;
    EXPECT_EQ(SystemColour(slot), kStatics[n]) << "static slot " << slot;
  }
  DrawDeviceRow(palette, values, 2);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    Rgb shown = ScreenPixel(i, 2);
    if (i < 236)
      EXPECT_EQ(shown, EntryColour(block, i));
    else
      EXPECT_EQ(shown, EntryColour(block, 10 * (i - 236)));
  }
  DeleteObject(palette);
}

// The next picture: the deleted palette's slots are free again and the new
// palette's colours replace the old ones.
TEST_F(PaletteRoundTrip, NextPictureReusesTheFreedSlots) {
  HPALETTE first = CreatePalette(PictureBlock(100).get());
  UINT taken = 0;
  ReadDeviceValues(window, first, &taken);
  SelectPalette(window, first, FALSE);
  RealizePalette(window);
  DeleteObject(first);

  const PaletteBlock block = PictureBlock(30);
  HPALETTE second = CreatePalette(block.get());
  const std::vector<uint8_t> values = ReadDeviceValues(window, second, &taken);
  EXPECT_EQ(taken, 236u);
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(values[235], 245);
  DrawDeviceRow(second, values, 3);
  EXPECT_EQ(ScreenPixel(0, 3), (Rgb{0, 30, 200}));
  EXPECT_EQ(ScreenPixel(235, 3), (Rgb{235, 30, 200}));
  DeleteObject(second);
}

// A palette that finds every free slot held by the foreground palette is
// matched to the nearest colours already there, in the background or not.
TEST_F(PaletteRoundTrip, NoFreeSlotMeansNearestColour) {
  HPALETTE holder = CreatePalette(PictureBlock(100).get());
  SelectPalette(window, holder, FALSE);
  EXPECT_EQ(RealizePalette(window), 236u);
  PaletteBlock late;
  late.count = 2;
  late.entries[0] = PALETTEENTRY{50, 101, 200, PC_NOCOLLAPSE};  // one from entry 50
  late.entries[1] = PALETTEENTRY{250, 0, 0, PC_NOCOLLAPSE};     // nearest static red
  HPALETTE background = CreatePalette(late.get());
  UINT taken = 1;
  std::vector<uint8_t> values = ReadDeviceValues(window, background, &taken);
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(values[0], 60);
  EXPECT_EQ(values[1], 249);
  SelectPalette(window, GetStockObject(WHITE_BRUSH), FALSE);  // not a palette: refused
  DeleteObject(background);
  DeleteObject(holder);
}

// The dithering palette's eight primaries are all static colours: nothing is
// taken and each code lands on its static slot.
TEST_F(PaletteRoundTrip, PrimariesCollapseOntoStatics) {
  PaletteBlock block;
  block.count = 8;
  for (int k = 0; k < 8; ++k)
    block.entries[k] = PALETTEENTRY{BYTE(k & 4 ? 255 : 0), BYTE(k & 2 ? 255 : 0), BYTE(k & 1 ? 255 : 0), 0};
  HPALETTE palette = CreatePalette(block.get());
  SelectPalette(window, palette, FALSE);
  EXPECT_EQ(RealizePalette(window), 0u);
  const uint8_t codes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  DibInfo info = PaletteRowInfo(8);
  SetDIBitsToDevice(window, 0, 1, 8, 1, 0, 0, 0, 1, codes, info.get(), DIB_PAL_COLORS);
  const uint8_t expected[8] = {0, 252, 250, 254, 249, 253, 251, 255};
  const uint8_t* row = TheDisplay().pixels.data() + TheDisplay().stride;
  for (int k = 0; k < 8; ++k) EXPECT_EQ(row[k], expected[k]) << "code " << k;
  DeleteObject(palette);
}

}  // namespace
