// DecodeBmp on the files today's programs write: the 108- and 124-byte
// headers, 16 and 32 bits with default or bit-field masks, and top-down rows
// (negative height). Stored rows are compared byte for byte, top row first.
#include "bmp_test_support.h"

namespace {

struct ModernCase {
  const char* name;
  Bytes file;
  int bytesPerPixel;
  std::vector<Bytes> rows;  // stored bytes, top row first
};

class ModernBmp : public StoreTest, public ::testing::WithParamInterface<ModernCase> {};

TEST_P(ModernBmp, StoresTheseRows) {
  const ModernCase& c = GetParam();
  ASSERT_EQ(Read(c.file), 1);
  ASSERT_EQ(store_->bytesPerPixel, c.bytesPerPixel);
  for (size_t y = 0; y < c.rows.size(); ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Row(static_cast<int>(y), static_cast<int>(c.rows[y].size())), c.rows[y]);
  }
}

const std::vector<uint32_t> k565 = {0xF800, 0x07E0, 0x001F};
const std::vector<uint32_t> kRgbx = {0x000000FF, 0x0000FF00, 0x00FF0000};  // red in the first byte
const std::vector<uint32_t> k4444 = {0x0F00, 0x00F0, 0x000F, 0xF000};

// 8 bits, 2 x 2, pixels 1 2 / 3 4 in file order, with a 256-entry table.
Bytes EightBit(int headerSize, int height) {
  return BmpWithHeader(headerSize, 2, height, 8, 0, 0, {}, Table(256), {1, 2, 0, 0, 3, 4, 0, 0});
}

const ModernCase kCases[] = {
    // 0x7C00 red, 0x0421 one step of each, 0xFFFF white (top bit unused); 3 x 2 pixels pad to 8.
    {"SixteenBitsFiveFiveFiveScaleToFullRange",
     Bmp40(3, 1, 16, 0, 0, {}, {0x00, 0x7C, 0x21, 0x04, 0xFF, 0xFF, 0xEE, 0xEE}),
     3,
     {{0, 0, 255, 8, 8, 8, 255, 255, 255}}},
    {"SixteenBitsFiveSixFiveFromBitFields",
     BmpWithHeader(40, 2, 1, 16, 3, 0, k565, {}, {0xE0, 0x07, 0x20, 0x00}),
     3,
     {{0, 255, 0, 0, 4, 0}}},
    // A colour table after the masks is skipped: the pixels start at the file header's offset.
    {"SixteenBitsWithAColourTable",
     BmpWithHeader(40, 1, 1, 16, 3, 0, k565, Table(4), {0x1F, 0x00, 0, 0}),
     3,
     {{255, 0, 0}}},
    {"ThirtyTwoBitsDefaultDropsTheFourthByte",
     Bmp40(2, 1, 32, 0, 0, {}, {1, 2, 3, 99, 250, 251, 252, 0}),
     3,
     {{1, 2, 3, 250, 251, 252}}},
    {"ThirtyTwoBitsBitFieldsInAnotherOrder",
     BmpWithHeader(40, 1, 1, 32, 3, 0, kRgbx, {}, {10, 20, 30, 0}),
     3,
     {{30, 20, 10}}},
    {"HeaderOf108ReadsTheTableAfterIt", EightBit(108, 2), 1, {{3, 4}, {1, 2}}},
    {"HeaderOf124ReadsTheTableAfterIt", EightBit(124, 2), 1, {{3, 4}, {1, 2}}},
    {"HeaderOf124WithMasksInside",
     BmpWithHeader(124, 2, 1, 16, 3, 0, k4444, {}, {0x00, 0x0F, 0x88, 0x08}),
     3,
     {{0, 0, 255, 136, 136, 136}}},
    {"HeaderOf108ThirtyTwoBitsDefault",
     BmpWithHeader(108, 1, 1, 32, 0, 0, {}, {}, {7, 8, 9, 0}),
     3,
     {{7, 8, 9}}},
    {"NegativeHeightStoresTheFirstRowOnTop", EightBit(40, -2), 1, {{1, 2}, {3, 4}}},
    {"NegativeHeightTwentyFourBits",
     Bmp40(1, -2, 24, 0, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}),
     3,
     {{1, 2, 3}, {4, 5, 6}}},
    {"NegativeHeightSixteenBits",
     Bmp40(1, -2, 16, 0, 0, {}, {0x00, 0x7C, 0, 0, 0x1F, 0x00, 0, 0}),
     3,
     {{0, 0, 255}, {255, 0, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Bmp, ModernBmp, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using StoreModernBmp = StoreTest;

// A top-down file that ends early keeps its top rows; the rest keep the fill.
TEST_F(StoreModernBmp, TopDownFileEndingEarlyKeepsTheTopRows) {
  ASSERT_EQ(Read(Bmp40(4, -3, 8, 0, 0, Table(256), {7, 7, 7, 7, 8, 8})), 1);
  EXPECT_EQ(store_->height, 16);
  EXPECT_EQ(Row(0, 4), (Bytes{7, 7, 7, 7}));
  EXPECT_EQ(Row(1, 4), (Bytes{0, 0, 0, 0}));
}

TEST_F(StoreModernBmp, StillRefusedFilesLeaveThePlaceholder) {
  Bytes noMasks = Bmp40(1, 1, 16, 3, 0, {}, {0, 0, 0, 0});  // the pixels start where the masks belong
  Bytes cut = EightBit(124, 2);
  cut.resize(14 + 100);
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"64 bits", Bmp40(1, 1, 64, 0, 0, {}, Bytes(8, 1))},
      {"16 bits run-length", Bmp40(2, 1, 16, 1, 0, {}, Bytes(4, 1))},
      {"32 bits, JPEG inside", BmpWithHeader(124, 2, 1, 32, 4, 0, {}, {}, Bytes(8, 1))},
      {"bit fields without room for the masks", noMasks},
      {"header of 124 cut short", cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePlaceholderPicture(store_);
    EXPECT_EQ(Read(c.file), 1);
    EXPECT_TRUE(IsPlaceholder());
  }
}

}  // namespace
