// The JPEG library's memory cap: a small file that declares a huge picture
// (kept whole when progressive, or for two-pass quantization at depth 8) is
// refused before any row is decoded, leaving the placeholder, a line on stderr
// and no GIF copy; a photo of a real size still decodes with little free memory.
// The cap is the machine's (never above 1 GiB), not the free-memory figure:
// a progressive picture whose coefficients need more than 1 GiB is refused
// however much is free.
#include <filesystem>

#include "decode/decode.h"
#include "jpeg_fixtures.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

struct MemoryCase {
  const char* name;
  int width, height;  // as declared
  bool progressive;
  bool depth8;  // colour-mapped, two passes
  bool copy;
  uint32_t freeMemory;
  bool decodes;
  JpegKind kind = JpegKind::YCbCr;
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

const MemoryCase kCases[] = {
    {"HugeProgressive", 32767, 32767, true, false, false, 0xFFFFFFFFu, false},
    {"HugeBaselineAtDepth8", 32767, 32767, false, true, false, 0xFFFFFFFFu, false},
    {"HugeProgressiveWithCopy", 32767, 32767, true, true, true, 0xFFFFFFFFu, false},
    // 18000 x 18000 x 3 components, no sub-sampling: 1.9 GB of coefficients.
    {"LargeProgressiveOverTheCeiling", 18000, 18000, true, false, false, 0xFFFFFFFFu, false, JpegKind::Rgb},
    {"PhotoProgressiveLittleFree", 2400, 1600, true, true, true, 300u << 20, true},
};

class JpegMemory : public JpegTest, public ::testing::WithParamInterface<MemoryCase> {
 protected:
  void TearDown() override {
    SetFreeSpaceOverride(0);
    JpegTest::TearDown();
  }
};

TEST_P(JpegMemory, HugeDeclaredPicturesShowThePlaceholder) {
  const MemoryCase& c = GetParam();
  JpegRecipe recipe;
  recipe.progressive = c.progressive;
  recipe.kind = c.kind;
  const bool real = c.decodes;
  recipe.width = real ? c.width : 16;
  recipe.height = real ? c.height : 16;
  std::vector<uint8_t> bytes = MakeJpeg(recipe);
  if (!real) bytes = DeclaringSize(bytes, c.width, c.height);
  const std::string path = root + "/PIC.JPG";
  WriteBytes(path, bytes);
  Settings s = TrueColourSettings();
  s.PaletteDisplay = c.depth8 ? 1 : 0;
  s.JPEGWriteGIF = c.copy ? 1 : 0;
  SetFreeSpaceOverride(c.freeMemory);

  ::testing::internal::CaptureStderr();
  const int result = Decode(path, s);
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (c.decodes) {
    EXPECT_EQ(result, 1);
    EXPECT_EQ(said, "");
    EXPECT_TRUE(fs::exists(root + "/PIC.GIF"));
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_NE(said.find("PIC.JPG"), std::string::npos) << said;
    // The placeholder: 64 x 48, every pixel white.
    EXPECT_EQ(store->width, 64);
    EXPECT_EQ(store->height, 48);
    EXPECT_EQ(store->palette.entries[store->rows[0][0]].red, 255);
    EXPECT_FALSE(fs::exists(root + "/PIC.GIF"));
  }
  for (const auto& e : fs::directory_iterator(root))
    EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegMemory, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
