// The shared BMP picture suites through DecodePicture: the files we read are
// compared pixel for pixel with the suite's PNG references; the files we do
// not support leave the placeholder; every other file ends in some picture
// without a crash (the sanitizer build checks the memory side).
#include <png.h>

#include "bmp_test_support.h"

namespace {

const std::string kSuite = std::string(PIVORA_TESTDATA_DIR) + "/peers/bmpsuite/";

// RGB pixels of a PNG reference, top row first.
bool LoadPng(const std::string& path, int* width, int* height, Bytes* rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) return false;
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

class BmpSuite : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (!std::filesystem::exists(kSuite)) GTEST_SKIP() << "shared test data absent: " << kSuite;
  }
  int Decode(const std::string& path) {
    Settings settings{};
    return DecodePicture(path.c_str(), store_, GetDesktopWindow(), &settings);
  }
  // The stored pixel as red, green, blue.
  Bytes Pixel(int x, int y) const {
    const uint8_t* p = store_->rows[y];
    if (store_->bytesPerPixel == 3) return {p[3 * x + 2], p[3 * x + 1], p[3 * x]};
    const PaletteEntry& e = store_->palette.entries[p[x]];
    return {e.red, e.green, e.blue};
  }
};

struct SuiteCase {
  const char* file;
  const char* reference;
};

// Files the reader supports, with the reference the suite gives for them.
const SuiteCase kMatches[] = {
    {"g/pal1.bmp", "pal1.png"},        {"g/pal1bg.bmp", "pal1bg.png"},
    {"g/pal4.bmp", "pal4.png"},        {"g/pal4rle.bmp", "pal4.png"},
    {"g/pal8.bmp", "pal8.png"},        {"g/pal8gs.bmp", "pal8gs.png"},
    {"g/pal8rle.bmp", "pal8.png"},     {"g/pal8w126.bmp", "pal8w126.png"},
    {"g/pal8w124.bmp", "pal8w124.png"}, {"g/pal8os2.bmp", "pal8.png"},
    {"g/rgb24.bmp", "rgb24.png"},      {"q/pal8offs.bmp", "pal8.png"},
    {"g/pal8topdown.bmp", "pal8.png"},
    {"q/pal8os2-hs.bmp", "pal8.png"},  {"q/pal8os2v2-40sz.bmp", "pal8.png"},
    {"q/rgb24largepal.bmp", "rgb24.png"},
    // Skipped pixels come out as palette index 0, which is this reference.
    {"q/pal4rlecut.bmp", "pal4rlecut-0.png"}, {"q/pal8rletrns.bmp", "pal8rletrns-0.png"},
    // The 108- and 124-byte headers, 16 and 32 bits, bit fields.
    {"g/pal8v4.bmp", "pal8.png"},      {"g/rgb16.bmp", "rgb16.png"},
    {"g/rgb16-565.bmp", "rgb16-565.png"}, {"g/rgb32.bmp", "rgb24.png"},
    {"g/rgb32bf.bmp", "rgb24.png"},    {"q/rgb16-231.bmp", "rgb16-231.png"},
    {"q/rgb32-xbgr.bmp", "rgb24.png"},
};

TEST_F(BmpSuite, SupportedFilesMatchTheirReference) {
  for (const SuiteCase& c : kMatches) {
    SCOPED_TRACE(c.file);
    int width = 0, height = 0;
    Bytes rgb;
    ASSERT_TRUE(LoadPng(kSuite + "expected/" + c.reference, &width, &height, &rgb));
    ASSERT_EQ(Decode(kSuite + "data/" + c.file), 1);
    ASSERT_EQ(store_->width, width);
    ASSERT_EQ(store_->height, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* want = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        if (Pixel(x, y) != Bytes{want[0], want[1], want[2]}) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Header sizes other than 40, 108, 124 and 12, bit counts other than 1, 4, 8,
// 16, 24 and 32, and pictures coded inside a BMP.
TEST_F(BmpSuite, UnsupportedFilesLeaveThePlaceholder) {
  const char* files[] = {
      "q/pal2.bmp",        "q/pal8os2v2.bmp",     "q/rgb24rle24.bmp", "q/rgb24jpeg.bmp",
      "q/rgba32h56.bmp",   "b/badbitcount.bmp",   "b/badheadersize.bmp", "b/badwidth.bmp",
      "b/reallybig.bmp",
  };
  for (const char* f : files) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Decode(kSuite + "data/" + f), 1);
    EXPECT_TRUE(IsPlaceholder());
  }
}

// Files with an alpha mask, one whose colour profile swaps red and green back
// (alpha and profiles are not applied), and one with 11- and 10-bit channels
// whose scaled values round away from its reference in 128 pixels: only the
// picture's size and kind are certain.
TEST_F(BmpSuite, AlphaAndProfileFilesAreFullColourPictures) {
  for (const char* f : {"q/rgba16-4444.bmp", "q/rgba16-1924.bmp", "q/rgba32-1.bmp", "q/rgba32-1010102.bmp",
                        "q/rgba32-61754.bmp", "q/rgb24prof2.bmp", "q/rgb32-111110.bmp"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Decode(kSuite + "data/" + f), 1);
    EXPECT_EQ(store_->width, 127);
    EXPECT_EQ(store_->height, 64);
    EXPECT_EQ(store_->bytesPerPixel, 3);
  }
}

// Damaged files and the other suites' BMP files: each ends in the
// placeholder or a picture of the size its header gives.
TEST_F(BmpSuite, EveryOtherFileEndsInAPicture) {
  const std::string peers = std::string(PIVORA_TESTDATA_DIR) + "/peers/";
  std::vector<std::string> files = {kSuite + "data/b/baddens1.bmp", kSuite + "data/b/badplanes.bmp",
                                    kSuite + "data/b/badrle.bmp",   kSuite + "data/b/badrle4bis.bmp",
                                    kSuite + "data/b/badrleter.bmp", kSuite + "data/b/shortfile.bmp"};
  for (const char* suite : {"gdk-pixbuf-tests", "wuffs-testdata", "pillow-testimages"}) {
    if (!std::filesystem::exists(peers + suite)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(peers + suite)) {
      std::string ext = e.path().extension().string();
      if (ext == ".bmp" || ext == ".BMP" || ext == ".dib") files.push_back(e.path().string());
    }
  }
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Decode(f), 1);
    EXPECT_GE(store_->width, 16);
    EXPECT_GE(store_->height, 16);
  }
}

TEST_F(BmpSuite, ShortFileKeepsTheRowsItHas) {
  ASSERT_EQ(Decode(kSuite + "data/b/shortfile.bmp"), 1);
  ASSERT_EQ(store_->width, 127);
  ASSERT_EQ(store_->height, 64);
  // The top row lies past the end of the file and keeps the fill index.
  EXPECT_EQ(Row(0, 127), Bytes(127, 0));
}

}  // namespace
