// DecodeBmp on small hand-built files: row padding, both header kinds,
// palettes, 24-bit planes, the run-length commands, truncated files and the
// files the reader refuses (which leave the placeholder in the store).
#include "bmp_test_support.h"
#include "shell/input_watch.h"

namespace {

// 24 bits, 3 x 2: rows of 9 bytes and 3 padding bytes (0xEE).
const Bytes kRgb3x2 = {
    'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header, pixels at 54
    40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,             // header size, width 3, height 2
    1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0,            // planes, 24 bits, no compression
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // resolution, colours used 0, important
    1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE,              // bottom row, blue-green-red
    10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE,     // top row
};

// 1 bit, 5 x 2, two colours: rows of 1 byte and 3 padding bytes.
const Bytes kMono5x2 = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,  // pixels at 54 + 8
    40, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0,  // width 5, height 2, 1 bit
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    10, 20, 30, 0, 40, 50, 60, 0,  // entry 0 red 30 green 20 blue 10; entry 1 red 60 ...
    0b10110000, 0xFF, 0xFF, 0xFF,  // bottom row: 1 0 1 1 0
    0b01001000, 0xFF, 0xFF, 0xFF,  // top row: 0 1 0 0 1
};

// OS/2 header, 4 bits, 3 x 1: 16 three-byte entries, one row of 2 + 2 bytes.
Bytes Os2Four() {
  Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 12 + 48, 0, 0, 0,  // pixels at 74
             12, 0, 0, 0, 3, 0, 1, 0, 1, 0, 4, 0};                      // width 3, height 1, 4 bits
  for (int i = 0; i < 16; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(i + 100), uint8_t(i + 200)});
  b.insert(b.end(), {0xF1, 0x20, 0xEE, 0xEE});  // pixels 15 1 2
  return b;
}

using StoreBmp = StoreTest;

TEST_F(StoreBmp, TwentyFourBitRowsSkipPaddingAndKeepBlueGreenRed) {
  ASSERT_EQ(Read(kRgb3x2), 1);
  EXPECT_EQ(store_->bytesPerPixel, 3);
  EXPECT_EQ(Row(1, 12), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}));
  EXPECT_EQ(Row(0, 12), (Bytes{10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0}));
  EXPECT_EQ(store_->palette.count, 256);  // grey palette
  EXPECT_EQ(store_->palette.entries[200].green, 200);
}

// 8 bits, 5 x 8193: padded rows of 8 bytes fill the 64 KiB read buffer
// exactly, so the last (top) row starts a fresh buffer; the file ends after
// its 5 pixels and one of its 3 padding bytes. The row must still be stored
// whole (the store halves the picture once: row 0 keeps pixels 0 and 2).
TEST_F(StoreBmp, FileEndingInsideTheLastRowsPaddingKeepsThatRow) {
  Bytes pixels;
  for (int y = 0; y < 8192; ++y) pixels.insert(pixels.end(), {1, 1, 1, 1, 1, 0xEE, 0xEE, 0xEE});
  pixels.insert(pixels.end(), {10, 11, 12, 13, 14, 0xEE});
  ASSERT_EQ(Read(Bmp40(5, 8193, 8, 0, 0, Table(256), pixels)), 1);
  ASSERT_EQ(store_->SubSample, 2);
  EXPECT_EQ(Row(0, 2), (Bytes{10, 12}));
}

TEST_F(StoreBmp, OneBitRowsSplitHighBitFirst) {
  ASSERT_EQ(Read(kMono5x2), 1);
  EXPECT_EQ(store_->bytesPerPixel, 1);
  EXPECT_EQ(Row(1, 6), (Bytes{1, 0, 1, 1, 0, 0}));
  EXPECT_EQ(Row(0, 6), (Bytes{0, 1, 0, 0, 1, 0}));
  ASSERT_EQ(store_->palette.count, 2);
  const PaletteEntry& e = store_->palette.entries[1];
  EXPECT_EQ((Bytes{e.red, e.green, e.blue}), (Bytes{60, 50, 40}));
}

TEST_F(StoreBmp, Os2HeaderReadsSixteenThreeByteEntries) {
  ASSERT_EQ(Read(Os2Four()), 1);
  ASSERT_EQ(store_->palette.count, 16);
  const PaletteEntry& e = store_->palette.entries[15];
  EXPECT_EQ((Bytes{e.red, e.green, e.blue}), (Bytes{215, 115, 15}));
  EXPECT_EQ(Row(0, 4), (Bytes{15, 1, 2, 0}));
}

TEST_F(StoreBmp, ColoursUsedSetsThePaletteSize) {
  struct Case {
    const char* name;
    int used, tableEntries, expected;
  } cases[] = {{"sixteen used", 16, 16, 16}, {"none said: all 256", 0, 256, 256}, {"300 clipped", 300, 300, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Read(Bmp40(4, 1, 8, 0, c.used, Table(c.tableEntries), {9, 8, 7, 6})), 1);
    EXPECT_EQ(store_->palette.count, c.expected);
    const PaletteEntry& e = store_->palette.entries[9];
    EXPECT_EQ((Bytes{e.red, e.green, e.blue}), (Bytes{27, 18, 9}));
    EXPECT_EQ(Row(0, 4), (Bytes{9, 8, 7, 6}));
  }
}

// Files the reader refuses before sizing the store: the placeholder stays.
TEST_F(StoreBmp, RefusedFilesLeaveThePlaceholder) {
  Bytes os2v2 = Bmp40(4, 1, 8, 0, 0, Table(256), {1, 2, 3, 4});
  os2v2[14] = 64;  // header size 64
  Bytes shortInfo = Bmp40(4, 1, 8, 0, 0, {}, {});
  shortInfo[10] = 14 + 30;  // pixel data offset inside the 40-byte header
  Bytes tinyOffset = kRgb3x2;
  tinyOffset[10] = 10;  // offset before the end of the file header
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"2 bits", Bmp40(4, 1, 2, 0, 0, Table(4), Bytes(4, 1))},
      {"header size 64", os2v2},
      {"width 0", Bmp40(0, 1, 8, 0, 0, Table(256), Bytes(4, 1))},
      {"negative width", Bmp40(-4, 1, 8, 0, 0, Table(256), Bytes(4, 1))},
      {"table past the header block", Bmp40(4, 1, 8, 0, 200, Table(100), Bytes(4, 1))},
      {"short file header", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0}},
      {"short information block", Bytes(kRgb3x2.begin(), kRgb3x2.begin() + 40)},
      {"offset inside the header", shortInfo},
      {"offset inside the file header", tinyOffset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePlaceholderPicture(store_);
    EXPECT_EQ(Read(c.file), 1);
    EXPECT_TRUE(IsPlaceholder());
  }
}

TEST_F(StoreBmp, HeightZeroOrMostNegativeReadsNoRows) {
  for (int height : {0, -32768}) {
    SCOPED_TRACE(height);
    ASSERT_EQ(Read(Bmp40(4, height, 8, 0, 0, Table(256), {5, 5, 5, 5, 6, 6, 6, 6})), 1);
    EXPECT_EQ(store_->height, 16);
    EXPECT_EQ(Row(0, 4), (Bytes{0, 0, 0, 0}));
  }
}

TEST_F(StoreBmp, UncompressedFileEndingEarlyKeepsTheBottomRows) {
  // Height 3, one whole row and half of the next.
  ASSERT_EQ(Read(Bmp40(4, 3, 8, 0, 0, Table(256), {7, 7, 7, 7, 8, 8})), 1);
  EXPECT_EQ(Row(2, 4), (Bytes{7, 7, 7, 7}));
  EXPECT_EQ(Row(1, 4), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Row(0, 4), (Bytes{0, 0, 0, 0}));
}

struct RleCase {
  const char* name;
  int width, height, bits, compression;
  Bytes data;
  std::vector<Bytes> rows;  // top row first
};

class RleRows : public StoreTest, public ::testing::WithParamInterface<RleCase> {};

TEST_P(RleRows, DecodeToTheseRows) {
  const RleCase& c = GetParam();
  ASSERT_EQ(Read(Bmp40(c.width, c.height, c.bits, c.compression, 0, Table(1 << c.bits), c.data)), 1);
  for (size_t y = 0; y < c.rows.size(); ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Row(static_cast<int>(y), c.width), c.rows[y]);
  }
}

const RleCase kRleCases[] = {
    {"EndOfLinePadsTheRow", 10, 2, 8, 1,
     {6, 3, 0, 0, 10, 4, 0, 0},  // run 6 of 3, end of line, run 10 of 4, end of line (adds nothing)
     {Bytes(10, 4), {3, 3, 3, 3, 3, 3, 0, 0, 0, 0}}},
    {"EndOfBitmapFillsTheRestWithZero", 4, 3, 8, 1,
     {4, 7, 0, 1, 4, 9},  // run 4 of 7, end of bitmap; the last run is never read
     {Bytes(4, 0), Bytes(4, 0), Bytes(4, 7)}},
    {"DeltaSkipsAsZeroPixels", 4, 3, 8, 1,
     {0, 2, 2, 1, 2, 5, 4, 6},  // delta 2 right 1 up = 6 pixels, run 2 of 5, run 4 of 6
     {Bytes(4, 6), {0, 0, 5, 5}, Bytes(4, 0)}},
    {"OddLiteralRunSkipsAPadByte", 4, 1, 8, 1,
     {0, 3, 11, 12, 13, 0xEE, 1, 9},  // literal 11 12 13, pad, run 1 of 9
     {{11, 12, 13, 9}}},
    {"RunCarriesIntoTheNextRow", 3, 2, 8, 1, {5, 2, 1, 8}, {{2, 2, 8}, {2, 2, 2}}},
    {"CompressionTwoOnEightBitsIsRle8", 2, 1, 8, 2, {2, 200}, {{200, 200}}},
    {"FourBitRunAlternatesNibbles", 5, 1, 4, 2, {5, 0x3A}, {{3, 10, 3, 10, 3}}},
    {"FourBitLiteralOfThreeUsesTwoBytes", 4, 1, 4, 2,
     {0, 3, 0x12, 0x30, 1, 0x56},  // 3 pixels in 2 bytes, no pad, run 1 of 0x56
     {{1, 2, 3, 5}}},
    {"FourBitLiteralOfFiveSkipsAPadByte", 6, 1, 4, 2,
     {0, 5, 0x12, 0x34, 0x50, 0xEE, 1, 0x77},  // 5 pixels in 3 bytes, pad, run 1
     {{1, 2, 3, 4, 5, 7}}},
    {"CompressionOneOnFourBitsIsRle4", 2, 1, 4, 1, {2, 0x9C}, {{9, 12}}},
    {"CommandResetsTheNibble", 3, 1, 4, 2, {1, 0x12, 2, 0x34}, {{1, 3, 4}}},
    {"Rle8EndingEarlyGives255", 4, 2, 8, 1, {2, 5}, {Bytes(4, 255), {5, 5, 255, 255}}},
    {"Rle4EndingEarlyGives15", 4, 1, 4, 2, {2, 0x55}, {{5, 5, 15, 15}}},
    {"LiteralCutByTheEndGives255", 4, 1, 8, 1, {0, 4, 1, 2}, {{1, 2, 255, 255}}},
};

INSTANTIATE_TEST_SUITE_P(Bmp, RleRows, ::testing::ValuesIn(kRleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Input during the row loop abandons the decode at that row's poll: result
// 0, the rows read so far kept, the rest at the fill index.
TEST_F(StoreBmp, KeyAtEachRowPollAbandonsTheDecode) {
  gInputWatch.password[0] = 0;
  Bytes pixels;
  for (int y = 0; y < 3; ++y) pixels.insert(pixels.end(), 4, uint8_t(y + 1));
  const Bytes file = Bmp40(4, 3, 8, 0, 0, Table(256), pixels);
  for (int poll = 0; poll < 3; ++poll) {
    SCOPED_TRACE(poll);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    for (int i = 0; i < poll; ++i) PostMessage(nullptr, WM_USER, 0, 0);  // harmless, one per poll
    PostMessage(nullptr, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(Read(file), 0);
    for (int row = 0; row < 3; ++row)  // file row k is picture row 2 - k
      EXPECT_EQ(Row(2 - row, 4), Bytes(4, row <= poll ? uint8_t(row + 1) : 0));
    EXPECT_FALSE(DecodeGuard::Armed());
  }
}

}  // namespace
