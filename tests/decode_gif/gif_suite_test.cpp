// The shared GIF suites: files the reference decoder (giflib) reads whole are
// composed by our rules (background fill, images in order, a graphic control's
// transparent index for its one image, rows past the edge dropped, the last
// image's table) and must match what DecodeGif stores; every file, good or
// bad, must decode without a crash or a sanitizer report.
#include <gif_lib.h>

#include <algorithm>

#include "decode/gif/reader.h"
#include "gif_test_support.h"

namespace {

namespace fs = std::filesystem;

const char* const kSuites[] = {"gif-test-suite", "gifsuite-peterdn", "giflib-tests", "wuffs-testdata",
                               "imagetestsuite", "pillow-testimages", "gdk-pixbuf-tests"};

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> files;
  const fs::path root = fs::path(PIVORA_TESTDATA_DIR) / "peers";
  for (const char* suite : kSuites) {
    if (!fs::is_directory(root / suite)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / suite)) {
      std::string ext = e.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      if (e.is_regular_file() && ext == ".gif") files.push_back(e.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Reference {
  Bytes canvas;  // store width x store height indices
  const ColorMapObject* palette = nullptr;
};

// Places the images as the store would: rows reaching past the right edge or
// lying below the bottom are dropped whole, transparent pixels keep what is there.
void Compose(const GifFileType* gif, int width, int height, Reference* ref) {
  ref->canvas.assign(static_cast<size_t>(width) * height, static_cast<uint8_t>(gif->SBackGroundColor));
  ref->palette = gif->SColorMap;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& im = gif->SavedImages[i];
    const GifImageDesc& d = im.ImageDesc;
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(const_cast<GifFileType*>(gif), i, &gcb);
    ref->palette = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (d.Width <= 0 || d.Height <= 0 || d.Left + d.Width > width) continue;
    for (int y = 0; y < d.Height && d.Top + y < height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        int v = im.RasterBits[static_cast<size_t>(y) * d.Width + x];
        if (v != gcb.TransparentColor) ref->canvas[static_cast<size_t>(d.Top + y) * width + d.Left + x] = uint8_t(v);
      }
    }
  }
}

class GifSuiteTest : public GifTest {
 protected:
  void SetUp() override {
    GifTest::SetUp();
    files_ = SuiteFiles();
    if (files_.empty()) GTEST_SKIP() << "no GIF suites under " << PIVORA_TESTDATA_DIR << "/peers";
  }
  int DecodePath(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return -1;
    int result = DecodeGif(f, store_, nullptr);
    fclose(f);
    return result;
  }
  void ExpectMatches(const GifFileType* gif) {
    Reference ref;
    Compose(gif, store_->width, store_->height, &ref);
    for (int y = 0; y < store_->height; ++y) {
      SCOPED_TRACE(y);
      ASSERT_EQ(Row(y, store_->width), Bytes(ref.canvas.begin() + static_cast<long>(y) * store_->width,
                                             ref.canvas.begin() + static_cast<long>(y + 1) * store_->width));
    }
    if (!ref.palette) return;  // no table in the file: our grey ramp has no reference
    ASSERT_EQ(store_->palette.count, ref.palette->ColorCount);
    for (int i = 0; i < ref.palette->ColorCount; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(store_->palette.entries[i].red, ref.palette->Colors[i].Red);
      EXPECT_EQ(store_->palette.entries[i].green, ref.palette->Colors[i].Green);
      EXPECT_EQ(store_->palette.entries[i].blue, ref.palette->Colors[i].Blue);
    }
  }
  std::vector<std::string> files_;
};

TEST_F(GifSuiteTest, FilesTheReferenceReadsWholeMatchIt) {
  int compared = 0;
  for (const std::string& path : files_) {
    SCOPED_TRACE(path);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) continue;
    bool whole = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1 && gif->SWidth <= 6000 && gif->SHeight <= 6000;
    if (whole) {
      int result = DecodePath(path);
      EXPECT_TRUE(result == 0 || result == 1);
      if (store_->SubSample == 1) {
        ExpectMatches(gif);
        ++compared;
      }
    }
    DGifCloseFile(gif, &error);
  }
  EXPECT_GT(compared, 0);
}

// Both ways of reading (large block, 2,048-byte reads) give the same picture.
TEST_F(GifSuiteTest, EveryFileEndsCleanlyAndReadsAlikeBothWays) {
  for (const std::string& path : files_) {
    SCOPED_TRACE(path);
    Bytes pictures[2];
    int results[2];
    for (int mode = 0; mode < 2; ++mode) {
      gGifNoLargeBlock = mode == 1;
      results[mode] = DecodePath(path);
      gGifNoLargeBlock = false;
      for (int y = 0; y < store_->height; ++y) {
        Bytes row = Row(y, store_->width);
        pictures[mode].insert(pictures[mode].end(), row.begin(), row.end());
      }
    }
    EXPECT_TRUE(results[0] == 0 || results[0] == 1) << results[0];
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(pictures[0], pictures[1]);
  }
}

// The value of "key = value" in a suite .conf file, or empty.
std::string ConfValue(const std::string& conf, const std::string& key) {
  std::ifstream in(conf);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
  }
  return "";
}

// The suite's single-frame expectations as RGBA: every opaque reference pixel
// must show the colour our stored index has in the palette. high-color.gif
// tiles four images with four tables; ours shows the last table for all.
TEST_F(GifSuiteTest, SingleFramesMatchTheSuitesRgbaWhereOpaque) {
  const fs::path dir = fs::path(PIVORA_TESTDATA_DIR) / "peers/gif-test-suite/data";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no gif-test-suite";
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".conf" || ConfValue(e.path(), "frames") != "frame0") continue;
    if (e.path().stem() == "high-color") continue;
    const std::string conf = e.path().string();
    SCOPED_TRACE(conf);
    const int width = std::stoi(ConfValue(conf, "width")), height = std::stoi(ConfValue(conf, "height"));
    std::ifstream rgba(dir / ConfValue(conf, "pixels"), std::ios::binary);
    Bytes ref((std::istreambuf_iterator<char>(rgba)), std::istreambuf_iterator<char>());
    ASSERT_EQ(ref.size(), static_cast<size_t>(width) * height * 4);
    DecodePath((dir / ConfValue(conf, "input")).string());
    if (store_->SubSample != 1 || width > store_->width || height > store_->height) continue;
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* px = &ref[(static_cast<size_t>(y) * width + x) * 4];
        const PaletteEntry& got = store_->palette.entries[Pixel(x, y)];
        if (px[3] == 255 && (got.red != px[0] || got.green != px[1] || got.blue != px[2])) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
