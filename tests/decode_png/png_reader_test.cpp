// DecodePng on files of every colour type, depth and interlace, written here
// by libpng: palette pictures stay one byte a pixel with their palette, all
// others become blue, green, red with alpha composited over the border.
// Damaged and cut files, text chunks and the driver's signature probe too.
#include <zlib.h>

#include "platform/system.h"
#include "png_test_support.h"

namespace {

struct PngCase {
  const char* name;
  PngRecipe recipe;
};

PngRecipe Recipe(int colourType, int bitDepth, bool interlaced = false) {
  PngRecipe r;
  r.colourType = colourType;
  r.bitDepth = bitDepth;
  r.interlaced = interlaced;
  return r;
}

PngRecipe WithKey(PngRecipe r) {
  r.transparentKey = true;
  return r;
}

PngRecipe WithPaletteAlpha(PngRecipe r, int n) {
  r.paletteAlphas = n;
  return r;
}

class PngKinds : public PngTest, public ::testing::WithParamInterface<PngCase> {};

TEST_P(PngKinds, ShowTheWrittenColours) {
  const PngRecipe& r = GetParam().recipe;
  const Bytes file = MakePng(r);
  for (int16_t white : {0, 1}) {
    SCOPED_TRACE(white ? "white border" : "black border");
    ASSERT_EQ(Read(file, white), 1);
    ASSERT_EQ(store_->width, r.width < 16 ? 16 : r.width);
    ASSERT_EQ(store_->height, r.height < 16 ? 16 : r.height);
    ASSERT_EQ(store_->bytesPerPixel, r.colourType == 3 ? 1 : 3);
    if (r.colourType == 3) {
      EXPECT_EQ(store_->palette.count, 1 << r.bitDepth);
    }
    int wrong = 0;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x)
        if (Stored(x, y) != ExpectedColour(r, x, y, white ? 255 : 0)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

const PngCase kKinds[] = {
    {"Palette1", Recipe(3, 1)},
    {"Palette2", Recipe(3, 2)},
    {"Palette4", Recipe(3, 4)},
    {"Palette8", Recipe(3, 8)},
    {"Grey1", Recipe(0, 1)},
    {"Grey2", Recipe(0, 2)},
    {"Grey4", Recipe(0, 4)},
    {"Grey8", Recipe(0, 8)},
    {"Grey16", Recipe(0, 16)},
    {"Rgb8", Recipe(2, 8)},
    {"Rgb16", Recipe(2, 16)},
    {"GreyAlpha8", Recipe(4, 8)},
    {"GreyAlpha16", Recipe(4, 16)},
    {"Rgba8", Recipe(6, 8)},
    {"Rgba16", Recipe(6, 16)},
    {"GreyTransparentKey", WithKey(Recipe(0, 8))},
    {"RgbTransparentKey", WithKey(Recipe(2, 8))},
    {"PaletteWithEntryAlpha", WithPaletteAlpha(Recipe(3, 4), 9)},
    {"InterlacedPalette2", Recipe(3, 2, true)},
    {"InterlacedPalette8", Recipe(3, 8, true)},
    {"InterlacedGrey4", Recipe(0, 4, true)},
    {"InterlacedRgb8", Recipe(2, 8, true)},
    {"InterlacedRgba16", Recipe(6, 16, true)},
};

INSTANTIATE_TEST_SUITE_P(Png, PngKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Sub-sampled pictures: the store keeps every second pixel of every second
// row, interlaced or not.
TEST_F(PngTest, SubSampledPicturesKeepEverySecondPixel) {
  SetFreeSpaceOverride(40000);  // 75% of it holds a quarter of the picture
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    PngRecipe r = Recipe(2, 8, interlaced);
    r.width = 150;
    r.height = 100;
    ASSERT_EQ(Read(MakePng(r)), 1);
    ASSERT_EQ(store_->SubSample, 2);
    int wrong = 0;
    for (int y = 0; y < store_->height; ++y)
      for (int x = 0; x < store_->width; ++x)
        if (Stored(x, y) != ExpectedColour(r, 2 * x, 2 * y, 0)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PngTest, CommentAndDescriptionTextsBecomeCommentLines) {
  PngRecipe r = Recipe(2, 8);
  r.texts = {{"Author", "not shown"}, {"Comment", "first line"}, {"Description", "second"}};
  store_->AddCommentChar(0);
  ASSERT_EQ(Read(MakePng(r)), 1);
  EXPECT_STREQ(store_->CommentLine(0), "first line");
  EXPECT_STREQ(store_->CommentLine(1), "second");
  EXPECT_STREQ(store_->CommentLine(2), "");
}

// The offset of a chunk's CRC: chunks follow the 8-byte signature as
// length, type, data, CRC. n counts chunks from 0 (IHDR).
size_t CrcOffset(const Bytes& file, int n, const char* type = nullptr) {
  size_t at = 8;
  for (int i = 0;; ++i) {
    const size_t length = static_cast<size_t>(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    const bool match = type ? std::string(file.begin() + at + 4, file.begin() + at + 8) == type : i == n;
    if (match) return at + 8 + length;
    at += 12 + length;
  }
}

TEST_F(PngTest, DamagedFiles) {
  const PngRecipe r = Recipe(2, 8);
  const Bytes good = MakePng(r);
  Bytes badHeaderCrc = good;
  badHeaderCrc[CrcOffset(good, 0)] ^= 1;
  Bytes badDataCrc = good;
  badDataCrc[CrcOffset(good, 0, "IDAT")] ^= 1;
  Bytes wide = good;
  wide[16] = 0, wide[17] = 0, wide[18] = 0x80, wide[19] = 0;  // width 32768, with its CRC
  const uLong crc = crc32(0, wide.data() + 12, 17);
  for (int k = 0; k < 4; ++k) wide[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));

  struct Case {
    const char* name;
    Bytes file;
    bool placeholder;
  } cases[] = {
      {"corrupt header CRC", badHeaderCrc, true},
      {"corrupt data CRC", badDataCrc, false},
      {"signature alone", Bytes(good.begin(), good.begin() + 8), true},
      {"cut inside the header", Bytes(good.begin(), good.begin() + 20), true},
      {"wider than the store can say", wide, true},
      {"not a PNG", Bytes{0x89, 'P', 'X', 'G', 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePlaceholderPicture(store_);
    EXPECT_EQ(Read(c.file), 1);
    EXPECT_EQ(IsPlaceholder(), c.placeholder);
    if (!c.placeholder) {
      EXPECT_EQ(store_->width, r.width);
    }
  }
}

// A file cut inside its image data keeps the rows it holds; the rest keep
// the fill (black).
TEST_F(PngTest, CutFileKeepsItsFirstRows) {
  PngRecipe r = Recipe(2, 8);
  r.height = 40;
  const Bytes good = MakePng(r);
  const Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  ASSERT_EQ(Read(cut), 1);
  ASSERT_EQ(store_->height, 40);
  EXPECT_EQ(Stored(5, 0), ExpectedColour(r, 5, 0, 0));
  EXPECT_EQ(Stored(5, 39), (Rgb{0, 0, 0}));
}

// Through the driver: the signature, not the name, picks the reader, also
// after a 128-byte header.
TEST_F(PngTest, DriverFindsPngBySignature) {
  const PngRecipe r = Recipe(3, 4);
  const Bytes file = MakePng(r);
  Bytes late(128, 0);
  late.insert(late.end(), file.begin(), file.end());
  for (const auto& [name, bytes] : {std::pair<std::string, Bytes>{"picture.gif", file}, {"late.png", late}}) {
    SCOPED_TRACE(name);
    const std::string path = dir_ + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    Settings settings{};
    ASSERT_EQ(DecodePicture(path.c_str(), store_, GetDesktopWindow(), &settings), 1);
    EXPECT_EQ(store_->width, r.width < 16 ? 16 : r.width);
    EXPECT_EQ(Stored(3, 2), ExpectedColour(r, 3, 2, 0));
  }
}

}  // namespace
