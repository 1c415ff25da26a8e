// The PNG files among the shared picture suites, through DecodePicture:
// each is compared pixel for pixel with libpng's own reading of it (alpha
// composited over the border the same way); files wider than the store can
// hold leave the placeholder.

#include <filesystem>

#include "png_test_support.h"
#include "support/reference_png.h"

namespace {

const std::string kPeers = std::string(PIVORA_TESTDATA_DIR) + "/peers/";

std::vector<std::string> SuitePngs() {
  std::vector<std::string> files;
  if (!std::filesystem::exists(kPeers)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kPeers))
    if (e.path().extension() == ".png") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(PngTest, SuiteFilesMatchLibpng) {
  const std::vector<std::string> files = SuitePngs();
  if (files.empty()) GTEST_SKIP() << "shared test data absent: " << kPeers;
  int compared = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    int width = 0, height = 0;
    Bytes rgba;
    ASSERT_TRUE(LoadReferencePng(path, &width, &height, &rgba));
    for (int16_t white : {0, 1}) {
      Settings settings{};
      settings.WhiteBorder = white;
      ASSERT_EQ(DecodePicture(path.c_str(), store_, GetDesktopWindow(), &settings), 1);
      if (width > 32767) {
        EXPECT_TRUE(IsPlaceholder());
        continue;
      }
      ASSERT_EQ(store_->SubSample, 1);
      const uint8_t border = white ? 255 : 0;
      int wrong = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
          Rgb want;
          for (int k = 0; k < 3; ++k) want[k] = static_cast<uint8_t>((p[3] * p[k] + (255 - p[3]) * border + 127) / 255);
          if (Stored(x, y) != want) ++wrong;
        }
      EXPECT_EQ(wrong, 0);
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
