// The screen capture: a PNG written from the display reads back as the
// colours the display shows (through the system palette at 8 bits).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gdi_test_util.h"
#include "support/temp_home.h"

namespace {

// Each case writes into a temporary folder of its own, removed with whatever the case left in it;
// a failed SetUp skips the case body.
class DisplayPng : public ::testing::Test {
 protected:
  void SetUp() override {
    home = MakeTempHome("gdi");
    ASSERT_FALSE(home.empty());
  }
  void TearDown() override { std::filesystem::remove_all(home); }
  std::string home;
};

TEST_F(DisplayPng, WrittenFileReadsBackAsTheShownColours) {
  ConfigureDisplay(3, 2, 8);
  HDC dc = GetDC(nullptr);
  // Right and bottom edges are exclusive: `left` is column 0 in both rows, `corner` the single
  // pixel (2, 1).
  RECT left{0, 0, 1, 2}, corner{2, 1, 3, 2};
  FillRect(dc, &left, GetStockObject(WHITE_BRUSH));
  FillRect(dc, &corner, GetStockObject(WHITE_BRUSH));
  // Blue comes first in a 24-bit DIB, so this reads back as 166, 202, 240; an exact static colour
  // loses nothing at 8 bits.
  const uint8_t bgr[3] = {240, 202, 166};  // the sky-blue static colour
  DibInfo info = RowInfo(1, 24);
  SetDIBitsToDevice(dc, 1, 0, 1, 1, 0, 0, 0, 1, bgr, info.get(), DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);

  const std::string path = home + "/frame.png";
  ASSERT_TRUE(WriteDisplayPng(path.c_str()));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  ASSERT_EQ(image.width, 3u);
  ASSERT_EQ(image.height, 2u);
  // Must precede PNG_IMAGE_SIZE, which depends on the format: 3 x 2 pixels of 3 bytes make 18.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  // Top row first; the two black pixels are those nothing drew on.
  const std::vector<uint8_t> expected = {255, 255, 255, 166, 202, 240, 0, 0, 0,
                                         255, 255, 255, 0,   0,   0,   255, 255, 255};
  EXPECT_EQ(pixels, expected);
}

TEST_F(DisplayPng, UnwritablePathFails) {
  ConfigureDisplay(2, 2, 24);
  // The folder "missing" is never created, so the file cannot be opened.
  EXPECT_FALSE(WriteDisplayPng((home + "/missing/frame.png").c_str()));
  EXPECT_FALSE(WriteDisplayPng(nullptr));
}

}  // namespace
