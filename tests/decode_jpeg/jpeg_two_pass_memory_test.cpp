// Two-pass colour mapping at depth 8 with little free memory: the library's
// whole-image buffer does not depend on the free-memory figure, so the
// picture shows (not the placeholder), stored and laid out exactly as the
// one-pass decode of the same file at the same free memory lays it out; the
// store still sub-samples by free memory. FullResolution is set to 0 here.
#include "decode/decode.h"
#include "jpeg_fixtures.h"
#include "platform/system.h"

namespace {

struct Shown {
  int16_t width, height, subSample, x, y, outputWidth, outputHeight;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << s.width << "x" << s.height << " /" << s.subSample << " at " << s.x << "," << s.y << " "
             << s.outputWidth << "x" << s.outputHeight;
}

class JpegTwoPassMemory : public JpegTest {
 protected:
  void TearDown() override {
    SetFreeSpaceOverride(0);
    JpegTest::TearDown();
  }

  Shown DecodeAndLayOut(const std::string& path, bool twoPass, std::string* said) {
    Settings s = TrueColourSettings();
    s.PaletteDisplay = 1;  // a 256-colour screen: the library maps the colours
    s.JPEGTwoPass = twoPass ? 1 : 0;
    s.FullResolution = 0;
    store->fit = FitTarget{0, 800, 600, 0};
    ::testing::internal::CaptureStderr();
    Decode(path, s);
    *said = ::testing::internal::GetCapturedStderr();
    store->Layout(800, 600, 96, 96, 0, 1, 1, 0);
    return Shown{store->width,   store->height,      store->SubSample,   store->outputX,
                 store->outputY, store->outputWidth, store->outputHeight};
  }
};

TEST_F(JpegTwoPassMemory, ShowsWhereTheOnePassDecodeDoes) {
  const struct {
    int width, height;
  } sizes[] = {{640, 480}, {1600, 1200}};
  const uint32_t frees[] = {512u << 10, 2u << 20, 16u << 20};
  for (const auto& size : sizes) {
    JpegRecipe recipe;  // YCbCr, 4:2:0
    recipe.width = size.width;
    recipe.height = size.height;
    const std::string path = root + "/PIC" + std::to_string(size.width) + ".JPG";
    WriteBytes(path, MakeJpeg(recipe));
    for (uint32_t free : frees) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " with " +
                   std::to_string(free >> 10) + " KiB free");
      SetFreeSpaceOverride(free);
      std::string said;
      const Shown onePass = DecodeAndLayOut(path, false, &said);
      EXPECT_EQ(said, "");
      const Shown twoPass = DecodeAndLayOut(path, true, &said);
      EXPECT_EQ(said, "");
      EXPECT_NE(twoPass.width, 64) << "the placeholder";
      EXPECT_EQ(twoPass.width * twoPass.subSample, size.width);
      EXPECT_EQ(twoPass, onePass);
      // Mapped through a palette of the picture's own colours, not the
      // placeholder's black and white.
      EXPECT_GT(store->palette.count, 2);
    }
  }
}

}  // namespace
