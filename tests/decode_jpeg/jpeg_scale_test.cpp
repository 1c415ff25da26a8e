// FullResolution JPEG decoding: the DCT scale chosen for the store's need and
// budget, and what reaches the store with it (EXIF turns and the GIF copy
// included).
#include "decode/decode.h"
#include "decode/jpeg/scale.h"
#include "jpeg_fixtures.h"
#include "platform/system.h"

namespace {

struct ScaleCase {
  const char* name;
  int width, height, bpp, needW, needH;
  int64_t budget;
  int eighths;
};

constexpr int64_t kAmple = 64 << 20;

const ScaleCase kScaleCases[] = {
    // 2000 x 1500 covers 1921 x 1081; 1500 x 1125 does not.
    {"PhotoOnFullHd", 4000, 3000, 3, 1921, 1081, kAmple, 4},
    {"TwentyFourMegapixels", 6000, 4000, 3, 1921, 1081, kAmple, 3},  // 2250 x 1500
    // Turned, the 3000 side must cover 1921: 6 / 8 gives 2250.
    {"TurnedNeed", 4000, 3000, 3, 1081, 1921, kAmple, 6},
    {"ScreenSizeWhole", 1920, 1080, 3, 1921, 1081, kAmple, 8},
    {"SmallerThanTheNeedWhole", 800, 600, 1, 1921, 1081, kAmple, 8},
    {"OneEighthCovers", 20000, 12000, 1, 1921, 1081, kAmple, 1},  // 2500 x 1500
    // The library rounds up: 1001 / 8 gives 126.
    {"RoundedUpCovers", 1001, 1001, 1, 126, 126, kAmple, 1},
    {"OnePixelShort", 1000, 1000, 1, 126, 126, kAmple, 2},
    // 2000 x 1500 x 3 and 1500 x 1125 x 3 are past 5,000,000 bytes.
    {"BudgetTakesASmallerScale", 4000, 3000, 3, 1921, 1081, 5000000, 2},
    {"NothingFitsTheBudget", 4000, 3000, 3, 1921, 1081, 100, 1},
};

class ScaleChoiceTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleChoiceTest, Eighths) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(JpegScaleEighths(c.width, c.height, c.bpp, c.needW, c.needH, c.budget), c.eighths);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleChoiceTest, ::testing::ValuesIn(kScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An 800 x 400 file fitted to 201 x 151: 4 / 8 (400 x 200) covers it as
// stored; turned upright by its EXIF tag the 400 side must cover 201, which
// takes 5 / 8 (500 x 250).
struct DecodeCase {
  const char* name;
  int16_t fullResolution;
  int exifOrientation;  // 0: no APP1 segment
  int16_t autoOrient, writeGif;
  uint32_t freeBytes;  // 0: the machine's own
  int storedW, storedH, subSample;
};

const DecodeCase kDecodeCases[] = {
    {"OffDecodesWhole", 0, 0, 1, 0, 0, 800, 400, 1},
    {"OnScalesToTheNeed", 1, 0, 1, 0, 0, 400, 200, 1},
    {"UprightTurnScalesForTheTurnedNeed", 1, 6, 1, 0, 0, 500, 250, 1},
    {"TurnIgnoredWithAutoOrientOff", 1, 6, 0, 0, 0, 400, 200, 1},
    // The copy keeps the file's size; the store sub-samples instead.
    {"GifCopyDecodesWhole", 1, 0, 1, 1, 0, 400, 200, 2},
    // Half of 200 KB holds 200 x 100 x 3 bytes but not 300 x 150 x 3.
    {"LittleMemoryTakesASmallerScale", 1, 0, 1, 0, 200u << 10, 200, 100, 1},
    // Not even 100 x 50 x 3 bytes: 1 / 8 and sub-sampled by the store.
    {"TooLittleForAnyScaleSubSamples", 1, 0, 1, 0, 20000, 50, 25, 2},
};

class ScaledDecodeTest : public JpegTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(ScaledDecodeTest, StoredSize) {
  const DecodeCase& c = GetParam();
  JpegRecipe recipe;
  recipe.width = 800;
  recipe.height = 400;
  if (c.exifOrientation) recipe.app1 = ExifSegment(c.exifOrientation);
  const std::string path = root + "/PHOTO.JPG";
  WriteBytes(path, MakeJpeg(recipe));
  Settings s = TrueColourSettings();
  s.AutoOrient = c.autoOrient;
  s.JPEGWriteGIF = c.writeGif;
  store->fit = FitTarget{c.fullResolution, 201, 151, 0};
  SetFreeSpaceOverride(c.freeBytes);
  const int result = Decode(path, s);
  SetFreeSpaceOverride(0);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(store->width, c.storedW);
  EXPECT_EQ(store->height, c.storedH);
  EXPECT_EQ(store->SubSample, c.subSample);
  if (!c.writeGif) return;
  const std::vector<uint8_t> gif = ReadBytes(root + "/PHOTO.GIF");
  ASSERT_GE(gif.size(), 10u);
  EXPECT_EQ(gif[6] | gif[7] << 8, 800) << "logical screen width";
  EXPECT_EQ(gif[8] | gif[9] << 8, 400);
}

INSTANTIATE_TEST_SUITE_P(Decodes, ScaledDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
