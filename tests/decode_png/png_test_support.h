// Shared pieces of the PNG reader tests: PNG files of every colour type and
// depth written with libpng from one sample formula, the colours a reader
// must show for them, and a fresh store and PIVORA_HOME per test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/decode.h"

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;

struct PngRecipe {
  int width = 19, height = 17;  // odd sizes: Adam7 passes end part-way
  int colourType = 2;           // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  int bitDepth = 8;
  bool interlaced = false;
  bool transparentKey = false;  // tRNS: the colour of pixel (0, 0) is transparent (types 0, 2)
  int paletteAlphas = 0;        // tRNS: alpha of the first n palette entries (type 3)
  std::vector<std::pair<std::string, std::string>> texts;  // tEXt chunks, keyword and text
};

int Channels(int colourType);
// Sample c of pixel (x, y), as written: any value of the depth.
uint32_t Sample(const PngRecipe& r, int x, int y, int c);
// Palette entry i and its alpha.
Rgb PaletteColour(int i);
uint8_t PaletteAlpha(const PngRecipe& r, int i);
Bytes MakePng(const PngRecipe& r);
// What the screen shows for pixel (x, y): alpha composited over the border.
Rgb ExpectedColour(const PngRecipe& r, int x, int y, uint8_t border);

class PngTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // DecodePng on the bytes through a memory stream, as the driver would.
  int Read(const Bytes& bytes, int16_t whiteBorder = 0);
  // The stored colour of pixel (x, y), through the palette for one-byte pictures.
  Rgb Stored(int x, int y) const;
  bool IsPlaceholder() const;
  PictureStore* store_ = nullptr;
  std::string dir_;
};
