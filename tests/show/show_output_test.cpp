// The choice of output path and the packing of black-and-white rows.
#include <gtest/gtest.h>

#include <vector>

#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "show/show_output.h"
#include "show_fixture.h"

namespace {

// One picture format, display and set of flags, with the path they must lead to. bytesPerPixel is
// 1 for palette indexes and 3 for colour triples; depth is in bits per pixel.
struct PathCase {
  const char* name;
  int bytesPerPixel;
  int depth;
  int16_t paletteDisplay, ditherDisplay, colorDisplay;
  OutputPath path;
};

// Needs neither a display nor a picture store, since depth and flags are passed in as plain
// values.
class OutputPathTest : public ::testing::TestWithParam<PathCase> {};

// DitheringFor decides first and its answer goes into ChooseOutputPath with the same settings. For
// triples at depth 8 with PaletteDisplay 1, ColorDisplay 1 gives DitheredColour and ColorDisplay 0
// gives Monochrome.
TEST_P(OutputPathTest, ChosenFromThePictureTheDisplayAndTheSettings) {
  const PathCase& c = GetParam();
  Settings s{};
  s.PaletteDisplay = c.paletteDisplay;
  s.DitherDisplay = c.ditherDisplay;
  s.ColorDisplay = c.colorDisplay;
  EXPECT_EQ(ChooseOutputPath(DitheringFor(c.bytesPerPixel, c.depth, s), s), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OutputPathTest,
    ::testing::Values(PathCase{"triples_on_16_colours_dithered", 3, 4, 0, 0, 1, OutputPath::DitheredColour},
                      PathCase{"indexes_on_16_colours_direct", 1, 4, 0, 0, 1, OutputPath::Direct},
                      PathCase{"indexes_on_monochrome", 1, 1, 0, 1, 0, OutputPath::Monochrome},
                      PathCase{"triples_on_monochrome", 3, 1, 0, 1, 0, OutputPath::Monochrome},
                      PathCase{"indexes_on_256_colours_device_bitmap", 1, 8, 1, 0, 1, OutputPath::DeviceBitmap},
                      PathCase{"triples_on_256_colours_dithered", 3, 8, 1, 0, 1, OutputPath::DitheredColour},
                      PathCase{"triples_on_256_greys_monochrome", 3, 8, 1, 0, 0, OutputPath::Monochrome},
                      PathCase{"triples_on_16_bits_direct", 3, 16, 0, 0, 1, OutputPath::Direct},
                      PathCase{"triples_on_24_bits_direct", 3, 24, 0, 0, 1, OutputPath::Direct},
                      PathCase{"dither_asked_on_24_bits", 3, 24, 0, 1, 1, OutputPath::DitheredColour}),
    [](const auto& info) { return std::string(info.param.name); });

// pixels holds one byte per pixel, where any value but 0 counts as white: the 5 and the 9 in the
// thirteen-pixel row both set their bits.
struct PackCase {
  const char* name;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> packed;
};

class PackTest : public ::testing::TestWithParam<PackCase> {};

// The row is packed in place, so only the first count bytes are compared. Pixels 0 1 0 1 1 1 1 0
// read as binary 01011110, which is 0x5E; the remaining 5 0 0 0 9 give 10001 and three unused set
// bits, 10001111 or 0x8F.
TEST_P(PackTest, OneBitPerPixelMostSignificantFirstWhiteSet) {
  std::vector<uint8_t> row = GetParam().pixels;
  const int count = PackMonochromeRow(row.data(), static_cast<int>(row.size()));
  ASSERT_EQ(count, static_cast<int>(GetParam().packed.size()));
  EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + count), GetParam().packed);
}

// Unused low bits of the last byte stay set (the byte starts as 0xFF).
INSTANTIATE_TEST_SUITE_P(
    Rows, PackTest,
    ::testing::Values(PackCase{"eight_pixels_one_byte", {0, 1, 0, 1, 1, 1, 1, 0}, {0x5E}},
                      PackCase{"thirteen_pixels_two_bytes", {0, 1, 0, 1, 1, 1, 1, 0, 5, 0, 0, 0, 9}, {0x5E, 0x8F}},
                      PackCase{"first_pixel_black", {0, 255, 255}, {0x7F}},
                      PackCase{"first_pixel_white", {255, 0, 0}, {0x9F}},
                      PackCase{"all_black_nine", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x7F}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The output path and the palette builder must agree on whether a picture is
// dithered, whatever the display and the settings.
TEST_F(ShowTest, OutputPathAndPaletteAgreeOnDithering) {
  // Goes through all 40 combinations of depth, pixel size and the two flags, with PaletteDisplay
  // held at 1.
  for (int depth : {1, 4, 8, 16, 24}) {
    ConfigureDisplay(64, 48, depth);
    for (int16_t bpp : {1, 3}) {
      for (int16_t ditherDisplay : {0, 1}) {
        for (int16_t colorDisplay : {0, 1}) {
          Settings s{};
          s.DitherDisplay = ditherDisplay;
          s.ColorDisplay = colorDisplay;
          s.PaletteDisplay = 1;
          // BuildPalette is not handed the pixel size, so the store has to hold a picture of that
          // format before the call.
          gPictureStore->Reset(4, 4, 1, 1, bpp, 0, 50);
          HDC dc = GetDC(nullptr);
          gDisplayMapper->BuildPalette(dc, s.PaletteDisplay, s.DitherDisplay, s.ColorDisplay, 5, 5);
          // Colour depth is the product of both values, because a device may spread its bits over
          // several planes.
          const int deviceDepth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
          ReleaseDC(nullptr, dc);
          const OutputPath path = ChooseOutputPath(DitheringFor(bpp, deviceDepth, s), s);
          // Monochrome and DitheredColour are the two paths that dither; Direct and DeviceBitmap
          // do not.
          const bool pathDithers = path == OutputPath::Monochrome || path == OutputPath::DitheredColour;
          // Only zero or nonzero matters in the mapper's dither value. The message names the
          // combination, as the loops run on after a mismatch.
          EXPECT_EQ(gMapperState.dither != 0, pathDithers)
              << "depth " << depth << " bpp " << bpp << " dither " << ditherDisplay << " colour " << colorDisplay;
        }
      }
    }
  }
}
