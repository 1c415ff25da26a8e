// The shared JPEG suite: progressive and arithmetic-coded files decode to the
// same picture as their baseline twins; lossless and JPEG-LS files are fatal
// errors (the library has no such process) and leave the placeholder.
#include <filesystem>

#include "jpeg_fixtures.h"

namespace {

// Decodes files from a shared directory and checks the store afterwards. Variants of one picture
// must give the same stored bytes as the baseline file, comment texts must join, and unsupported
// processes must return 0. All tests are skipped when the directory is absent.
const std::string kSuite = std::string(PIVORA_TESTDATA_DIR) + "/peers/jpegsuite/jpeg/";

std::vector<uint8_t> StoredBytes(const PictureStore* store) {
  std::vector<uint8_t> all;
  // Takes just the pixel bytes of each row, so anything beyond the width can't affect a
  // comparison.
  for (int y = 0; y < store->height; ++y)
    all.insert(all.end(), store->rows[y], store->rows[y] + store->width * store->BytesPerPixel());
  return all;
}

class JpegSuiteTest : public JpegTest {
 protected:
  void SetUp() override {
    // Skipping returns before the base SetUp, yet TearDown still runs, with store null and root
    // empty.
    if (!std::filesystem::exists(kSuite)) GTEST_SKIP() << "shared JPEG suite not present";
    JpegTest::SetUp();
  }
};

TEST_F(JpegSuiteTest, OtherProcessesMatchBaseline) {
  const Settings s = TrueColourSettings();
  for (const char* name : {"32x32x8_ycbcr_interleaved.jpg", "32x32x8_ycbcr_2x2_2x1_1x2.jpg", "16x16x8_grayscale.jpg"})
    for (const char* process : {"progressive_huffman", "extended_huffman", "extended_arithmetic",
                                "progressive_arithmetic"}) {
      SCOPED_TRACE(testing::Message() << process << "/" << name);
      // A process without this picture is passed over, not failed.
      if (!std::filesystem::exists(kSuite + process + "/" + name)) continue;
      ASSERT_EQ(Decode(kSuite + "baseline/" + name, s), 1);
      // A copy is needed because the next Decode reuses the same store.
      const std::vector<uint8_t> baseline = StoredBytes(store);
      ASSERT_EQ(Decode(kSuite + process + "/" + name, s), 1);
      EXPECT_EQ(StoredBytes(store), baseline);
    }
}

TEST_F(JpegSuiteTest, TwoCommentMarkersJoinInFileOrder) {
  store->AddCommentChar(0);
  ASSERT_EQ(Decode(kSuite + "baseline/32x32x8_comments.jpg", TrueColourSettings()), 1);
  EXPECT_STREQ(store->CommentLine(0), "HelloWorld");
}

TEST_F(JpegSuiteTest, UnsupportedProcessesLeaveThePlaceholder) {
  for (const char* file : {"lossless_huffman/32x32x8_ycbcr.jpg", "lossless_arithmetic/32x32x8_ycbcr.jpg", "ls/32x32x8_grayscale.jpg"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(std::filesystem::exists(kSuite + file));
    EXPECT_EQ(Decode(kSuite + file, TrueColourSettings()), 0);
    // 64 x 48 is the placeholder that Decode put in beforehand.
    EXPECT_EQ(store->width, 64);
    EXPECT_EQ(store->height, 48);
  }
}

}  // namespace
