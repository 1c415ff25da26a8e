// DecodeGif on small files built in the test: screen aspect, grey ramp,
// interlace order, transparency, palettes, comments, the LZW table limits and
// the ways an image or a file can end early.
#include "decode/gif/reader.h"
#include "gif_test_support.h"

namespace {

struct AspectCase {
  const char* name;
  int width, height, sizeBits;
  int aspectX, aspectY;
};

class GifAspectTest : public GifTest, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(GifAspectTest, ScreenSizeAndColoursChooseTheAspect) {
  const AspectCase& c = GetParam();
  GifBuilder g;
  g.Screen(c.width, c.height, c.sizeBits, 0).Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(store_->aspectX, c.aspectX);
  EXPECT_EQ(store_->aspectY, c.aspectY);
}

const AspectCase kAspectCases[] = {
    {"Vga320x200_256", 320, 200, 7, 960, 800},    {"Ega640x350_16", 640, 350, 3, 1920, 1400},
    {"Ega640x350_256", 640, 350, 7, 1, 1},        {"Screen320x240", 320, 240, 7, 1, 1},
    {"Screen640x480", 640, 480, 3, 1, 1},         {"Cga640x200_2", 640, 200, 0, 1920, 800},
    {"Cga640x200_4", 640, 200, 1, 1, 1},          {"Herc720x348_2", 720, 348, 0, 2160, 1392},
    {"Screen640x400_16", 640, 400, 3, 1920, 1600}, {"Screen720x350_2", 720, 350, 0, 2160, 1400},
};
INSTANTIATE_TEST_SUITE_P(Modes, GifAspectTest, ::testing::ValuesIn(kAspectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GifTest, ScreenIsFilledWithTheBackgroundAndGetsTwoProvisionalColours) {
  GifBuilder g;
  g.Screen(20, 18, 0x81, 2, Bytes{10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3}).Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(store_->width, 20);
  EXPECT_EQ(store_->height, 18);
  EXPECT_EQ(Pixel(0, 0), 2);
  EXPECT_EQ(Pixel(19, 17), 2);
  EXPECT_EQ(store_->palette.count, 2);
  EXPECT_EQ(store_->palette.entries[1].red, 40);
  EXPECT_EQ(store_->palette.entries[1].blue, 60);
}

TEST_F(GifTest, NoGlobalTableGivesAGreyRamp) {
  GifBuilder g;
  g.Screen(4, 1, 0x02, 0).Image(0, 0, 4, 1, 0, {}, 3, LiteralData({0, 1, 2, 7}, 3)).Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  const int expected[8] = {0, 36, 72, 109, 145, 182, 218, 255};
  ASSERT_EQ(store_->palette.count, 8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(store_->palette.entries[i].red, expected[i]);
    EXPECT_EQ(store_->palette.entries[i].green, expected[i]);
    EXPECT_EQ(store_->palette.entries[i].blue, expected[i]);
  }
  EXPECT_EQ(Row(0, 4), (Bytes{0, 1, 2, 7}));
}

struct InterlaceCase {
  const char* name;
  bool interlaced;
  std::vector<int> order;  // image line of each row in stream order
};

class GifInterlaceTest : public GifTest, public ::testing::WithParamInterface<InterlaceCase> {};

// Stream row k holds the value k, so each stored line tells which row reached it.
TEST_P(GifInterlaceTest, RowsLandInPassOrder) {
  const InterlaceCase& c = GetParam();
  const int height = static_cast<int>(c.order.size());
  Bytes pixels;
  for (int k = 0; k < height; ++k) pixels.push_back(static_cast<uint8_t>(k));
  GifBuilder g;
  g.Screen(1, height, 0x83, 15, RampTable(16))
      .Image(0, 0, 1, height, c.interlaced ? 0x40 : 0, {}, 4, LiteralData(pixels, 4))
      .Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  for (int k = 0; k < height; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Pixel(0, c.order[k]), k);
  }
}

const InterlaceCase kInterlaceCases[] = {
    {"Height10", true, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
    {"Height3", true, {0, 2, 1}},
    {"Height2", true, {0, 1}},
    {"Height1", true, {0}},
    {"Height12", true, {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9, 11}},
    {"Plain3", false, {0, 1, 2}},
};
INSTANTIATE_TEST_SUITE_P(Heights, GifInterlaceTest, ::testing::ValuesIn(kInterlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GifTest, TransparencyAppliesToTheNextImageOnly) {
  GifBuilder g;
  g.Screen(4, 3, 0x82, 0, RampTable(8))
      .GraphicControl(0x01, 5)
      .Image(0, 0, 4, 1, 0, {}, 3, LiteralData({5, 1, 5, 2}, 3))
      .Image(0, 1, 4, 1, 0, {}, 3, LiteralData({5, 5, 3, 5}, 3))
      .GraphicControl(0x00, 5)  // flag clear: the index is not transparent
      .Image(0, 2, 4, 1, 0, {}, 3, LiteralData({5, 4, 5, 6}, 3))
      .Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(Row(0, 4), (Bytes{0, 1, 0, 2}));
  EXPECT_EQ(Row(1, 4), (Bytes{5, 5, 3, 5}));
  EXPECT_EQ(Row(2, 4), (Bytes{5, 4, 5, 6}));
}

TEST_F(GifTest, TransparentPixelsKeepAnEarlierImage) {
  GifBuilder g;
  g.Screen(3, 1, 0x82, 0, RampTable(8))
      .Image(0, 0, 3, 1, 0, {}, 3, LiteralData({7, 6, 7}, 3))
      .GraphicControl(0x01, 2)
      .Image(0, 0, 3, 1, 0, {}, 3, LiteralData({2, 2, 1}, 3))
      .Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(Row(0, 3), (Bytes{7, 6, 1}));
}

TEST_F(GifTest, LastImagesLocalTableBecomesThePalette) {
  const Bytes first = {255, 0, 0, 0, 255, 0};
  const Bytes second = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  GifBuilder g;
  g.Screen(2, 2, 0x00, 0)
      .Image(0, 0, 2, 1, 0x80, first, 2, LiteralData({0, 1}, 2))
      .Image(0, 1, 2, 1, 0x81, second, 2, LiteralData({3, 2}, 2))
      .Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  ASSERT_EQ(store_->palette.count, 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(store_->palette.entries[i].red, second[3 * i]);
    EXPECT_EQ(store_->palette.entries[i].green, second[3 * i + 1]);
    EXPECT_EQ(store_->palette.entries[i].blue, second[3 * i + 2]);
  }
  EXPECT_EQ(Row(0, 2), (Bytes{0, 1}));
  EXPECT_EQ(Row(1, 2), (Bytes{3, 2}));
}

TEST_F(GifTest, CommentBytesBecomeLinesAndZeroBytesAreDropped) {
  GifBuilder g;
  g.Screen(2, 2, 0x00, 0).Comment(Bytes{'a', 0, 'b', '\n', 'c', 'd'}).Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_STREQ(store_->CommentLine(0), "ab");
  EXPECT_STREQ(store_->CommentLine(1), "cd");
  EXPECT_STREQ(store_->CommentLine(2), "");
}

TEST_F(GifTest, OtherExtensionsAreSkipped) {
  GifBuilder g;
  g.Screen(2, 1, 0x80, 0, Bytes{0, 0, 0, 9, 9, 9});
  g.Add({0x21, 0xFF, 3, 'N', 'E', 'T', 2, 1, 0, 0});  // application extension
  g.Add({0x21, 0x01, 2, 0x2C, 0x3B, 0});               // plain text holding block bytes
  g.Image(0, 0, 2, 1, 0, {}, 2, LiteralData({1, 0}, 2)).Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(Row(0, 2), (Bytes{1, 0}));
}

// Entry 6 + k - 1 is added at pixel k and holds pixels k - 1 and k.
TEST_F(GifTest, FullTableWithoutClearKeepsTwelveBitCodesAndItsEntries) {
  Bytes pixels;
  for (int i = 0; i < 5000; ++i) pixels.push_back(static_cast<uint8_t>((i * 7 + i / 5) & 3));
  CodePacker p(2);
  p.Put(p.Clear());
  for (uint8_t px : pixels) p.Put(px);
  ASSERT_EQ(p.Width(), 12);
  p.PutAll({4095, 6, 5});
  Bytes expected = pixels;
  expected.insert(expected.end(), {pixels[4089], pixels[4090], pixels[0], pixels[1]});
  const int width = static_cast<int>(expected.size());
  GifBuilder g;
  g.Screen(width, 1, 0x81, 0, RampTable(4)).Image(0, 0, width, 1, 0, {}, 2, p.Finish()).Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(Row(0, width), expected);
}

// 7 arrives when 7 is the next free entry (3 bits) and makes codes 4 bits wide;
// 9 arrives as the next free entry at 4 bits.
TEST_F(GifTest, NextFreeCodeDecodesAcrossAWidthChange) {
  CodePacker p(2);
  p.PutAll({4, 2, 3, 7, 6, 9, 5});
  GifBuilder g;
  g.Screen(9, 1, 0x81, 0, RampTable(4)).Image(0, 0, 9, 1, 0, {}, 2, p.Finish()).Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(Row(0, 9), (Bytes{2, 3, 3, 3, 2, 3, 2, 3, 2}));
}

TEST_F(GifTest, ClearCodeRestartsTheTable) {
  CodePacker p(2);
  p.PutAll({4, 1, 2, 6, 4, 3, 0, 6, 5});  // 6 is (1,2) before the clear, (3,0) after
  GifBuilder g;
  g.Screen(8, 1, 0x81, 0, RampTable(4)).Image(0, 0, 8, 1, 0, {}, 2, p.Finish()).Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(Row(0, 8), (Bytes{1, 2, 1, 2, 3, 0, 3, 0}));
}

// A string longer than the room left in the row carries on into the next row.
TEST_F(GifTest, StringsCrossRowEnds) {
  CodePacker p(2);
  p.PutAll({4, 1, 2, 6, 8, 5});  // 1, 2, (1 2), (1 2 1)
  GifBuilder g;
  g.Screen(3, 3, 0x81, 0, RampTable(4)).Image(0, 0, 3, 3, 0, {}, 2, p.Finish()).Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(Row(0, 3), (Bytes{1, 2, 1}));
  EXPECT_EQ(Row(1, 3), (Bytes{2, 1, 2}));
  EXPECT_EQ(Row(2, 3), (Bytes{0, 0, 0}));  // 1 left over in an unfinished row
}

class GifWideRootTest : public GifTest, public ::testing::WithParamInterface<int> {};

// With minimum code sizes 9 to 11, roots 256 and up stand for their low byte,
// also inside the strings the table builds from them: roots a and a + 2 are
// pixels 44 and 46, entry clear + 2 is (a, a + 2) and clear + 3 is (a + 2, a).
TEST_P(GifWideRootTest, RootsPast255AreTheirLowByteInEveryString) {
  const int s = GetParam(), clear = 1 << s, a = clear - 212;
  CodePacker p(s);
  p.PutAll({clear, a, a + 2, clear + 2, clear + 3, clear + 1});
  GifBuilder g;
  g.Screen(6, 1, 0x87, 0, RampTable(256)).Image(0, 0, 6, 1, 0, {}, s, p.Finish()).Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(Row(0, 6), (Bytes{44, 46, 44, 46, 46, 44}));
}
INSTANTIATE_TEST_SUITE_P(MinCodeSizes, GifWideRootTest, ::testing::Values(9, 10, 11));

struct PatternCase {
  const char* name;
  int minCodeSize, period, width, height;
};

class GifPatternTest : public GifTest, public ::testing::WithParamInterface<PatternCase> {};

// A repeating pattern compresses into strings that grow past 8 bytes and past
// row ends; the picture must come back as the pattern.
TEST_P(GifPatternTest, EncodedPatternDecodesWhole) {
  const PatternCase& c = GetParam();
  Bytes pixels;
  for (int i = 0; i < c.width * c.height; ++i) pixels.push_back(static_cast<uint8_t>((i % c.period) * 7 % (1 << c.minCodeSize)));
  GifBuilder g;
  g.Screen(c.width, c.height, 0x87, 0, RampTable(256))
      .Image(0, 0, c.width, c.height, 0, {}, c.minCodeSize, LzwData(pixels, c.minCodeSize))
      .Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  int wrong = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) wrong += Pixel(x, y) != pixels[static_cast<size_t>(y) * c.width + x];
  EXPECT_EQ(wrong, 0);
}

const PatternCase kPatternCases[] = {
    {"Period4Width37", 2, 4, 37, 40},
    {"Period13Width5", 4, 13, 5, 300},
    {"Period61Width300", 8, 61, 300, 200},
    {"Period3Width1", 2, 3, 1, 500},
};
INSTANTIATE_TEST_SUITE_P(Patterns, GifPatternTest, ::testing::ValuesIn(kPatternCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GifTest, DataPastTheLastRowStartsAgainAtTheTop) {
  GifBuilder g;
  g.Screen(2, 2, 0x81, 0, RampTable(4))
      .Image(0, 0, 2, 2, 0, {}, 2, LiteralData({1, 1, 2, 2, 3, 3}, 2))
      .Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(Row(0, 2), (Bytes{3, 3}));
  EXPECT_EQ(Row(1, 2), (Bytes{2, 2}));
}

struct BadStreamCase {
  const char* name;
  int width;
  int minCodeSize;
  std::vector<int> codes;
};

class GifBadStreamTest : public GifTest, public ::testing::WithParamInterface<BadStreamCase> {};

// The bad image leaves the screen alone and the image after it still decodes.
TEST_P(GifBadStreamTest, ImageIsDroppedAndTheNextOneDecodes) {
  const BadStreamCase& c = GetParam();
  CodePacker p(c.minCodeSize);
  p.PutAll(c.codes);
  GifBuilder g;
  g.Screen(4, 2, 0x81, 3, RampTable(4))
      .Image(0, 0, c.width, 1, 0, {}, c.minCodeSize, p.Finish())
      .Image(0, 1, 4, 1, 0, {}, 2, LiteralData({0, 1, 2, 1}, 2))
      .Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(Row(0, 4), (Bytes{3, 3, 3, 3}));
  EXPECT_EQ(Row(1, 4), (Bytes{0, 1, 2, 1}));
}

const BadStreamCase kBadStreamCases[] = {
    {"CodeAboveNextFree", 4, 2, {4, 1, 7, 1, 1, 5}},
    {"FirstCodeNotARoot", 4, 2, {4, 6, 1, 1, 1, 5}},
    {"WidthZero", 0, 2, {4, 1, 1, 1, 1, 5}},
    {"MinCodeSizeTooLarge", 4, 12, {4096, 1, 1, 1, 1, 4097}},
};
INSTANTIATE_TEST_SUITE_P(Streams, GifBadStreamTest, ::testing::ValuesIn(kBadStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an end code the zero-length sub-block ends the data; the image
// after it is still read. The codes fill exactly 16 bits: 3 + 3 + 3 + 3 + 4.
TEST_F(GifTest, TerminatorEndsDataWithoutEndCode) {
  CodePacker p(2);
  p.PutAll({4, 2, 1, 3, 3});
  ASSERT_EQ(p.BitCount(), 16u);
  GifBuilder g;
  g.Screen(4, 2, 0x81, 0, RampTable(4))
      .Image(0, 0, 4, 1, 0, {}, 2, p.Finish())
      .Image(0, 1, 4, 1, 0, {}, 2, LiteralData({3, 3, 0, 1}, 2))
      .Trailer();
  ASSERT_EQ(Decode(g.b), 1);
  EXPECT_EQ(Row(0, 4), (Bytes{2, 1, 3, 3}));
  EXPECT_EQ(Row(1, 4), (Bytes{3, 3, 0, 1}));
}

// Clear and 10 pixels take 3 + 3 * 3 + 7 * 4 = 40 bits: rows 0 and 1 are whole
// and row 2 holds two pixels when the file stops after five data bytes.
TEST_F(GifTest, FileCutInsideImageDataKeepsFinishedRows) {
  Bytes pixels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pixels.push_back(static_cast<uint8_t>((x + y) & 3));
  GifBuilder g;
  g.Screen(4, 4, 0x81, 1, RampTable(4));
  size_t dataStart = g.b.size() + 10 + 1 + 1;  // descriptor, code size, sub-block length
  g.Image(0, 0, 4, 4, 0, {}, 2, LiteralData(pixels, 2)).Trailer();
  Bytes cut(g.b.begin(), g.b.begin() + static_cast<long>(dataStart + 5));
  EXPECT_EQ(Decode(cut), 0);
  EXPECT_EQ(Row(0, 4), (Bytes{0, 1, 2, 3}));
  EXPECT_EQ(Row(1, 4), (Bytes{1, 2, 3, 0}));
  EXPECT_EQ(Row(2, 4), (Bytes{1, 1, 1, 1}));
  EXPECT_EQ(Row(3, 4), (Bytes{1, 1, 1, 1}));
}

TEST_F(GifTest, MissingTrailerEndsWithZeroAndTheWholePicture) {
  GifBuilder g;
  g.Screen(2, 1, 0x81, 0, RampTable(4)).Image(0, 0, 2, 1, 0, {}, 2, LiteralData({2, 3}, 2));
  EXPECT_EQ(Decode(g.b), 0);
  EXPECT_EQ(Row(0, 2), (Bytes{2, 3}));
}

TEST_F(GifTest, NotGifGivesTheDefaultScreenFilledWithZero) {
  GifBuilder first;
  first.Screen(2, 1, 0x81, 3, RampTable(4)).Trailer();
  ASSERT_EQ(Decode(first.b), 1);
  EXPECT_EQ(Decode(Bytes{'G', 'I', 'X', ';'}), 1);
  EXPECT_EQ(store_->width, 64);
  EXPECT_EQ(store_->height, 48);
  EXPECT_EQ(Pixel(0, 0), 0);
  EXPECT_EQ(Pixel(63, 47), 0);
  ASSERT_EQ(store_->palette.count, 2);
  EXPECT_EQ(store_->palette.entries[0].red, 0);
  EXPECT_EQ(store_->palette.entries[1].red, 255);
  EXPECT_EQ(store_->palette.entries[1].blue, 255);
}

// A 300 x 300 picture of 12-bit codes spans several 65,024-byte blocks and
// many 2,048-byte windows; both ways of reading give the same picture.
TEST_F(GifTest, LargeFileReadsAlikeWithAndWithoutTheLargeBlock) {
  const int side = 300;
  Bytes pixels;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) pixels.push_back(static_cast<uint8_t>(x + 3 * y));
  GifBuilder g;
  g.Screen(side, side, 0x87, 0, RampTable(256)).Image(0, 0, side, side, 0, {}, 8, LiteralData(pixels, 8)).Trailer();
  ASSERT_GT(g.b.size(), 2u * kGifBlockSize);
  for (bool noLargeBlock : {false, true}) {
    SCOPED_TRACE(noLargeBlock);
    gGifNoLargeBlock = noLargeBlock;
    int result = Decode(g.b);
    gGifNoLargeBlock = false;
    ASSERT_EQ(result, 1);
    for (int y : {0, 1, 150, 299}) {
      SCOPED_TRACE(y);
      for (int x : {0, 7, 299}) EXPECT_EQ(Pixel(x, y), static_cast<uint8_t>(x + 3 * y));
    }
  }
}

}  // namespace
