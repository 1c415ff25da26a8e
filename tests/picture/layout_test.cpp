// Layout sizes and positions, ReduceRatio, the eight orientations and the
// border fill of GetRow, against hand-worked values.
#include "picture_test_support.h"

namespace {

// Checks how a stored picture is scaled, placed, turned and read back for display. The tests keep
// one order: Reset sets the stored size and pixel width, rows are put where their content matters,
// Layout works out the output box and the column and row maps, and GetRow reads one output row.
// Reset comes before the rows because it refills the picture, and Layout before the reads because
// they depend on its maps. The parameterised cases look only at the rectangle, the later tests
// mostly at the bytes GetRow delivers.
struct LayoutCase {
  const char* name;
  int areaW, areaH, logX, logY, storedW, storedH, aspX, aspY, rotate, zoom, autoScale, comments;
  int outX, outY, outW, outH;
};

// Fractions are dropped. FitsWidth gives 641 x 750 / 1000 = 480.75, so 480 rows, and the one spare
// row halves to 0 above the picture; with comments on, it all goes above. WeightsOwnSize narrows
// 320 to 320 x 800 / 960 = 266 and centres it at (641 - 266) / 2 = 187. ZoomedOwnSize matches
// centring in a doubled area: (2 x 641 - 200) / 2 = 541. TallerPixels scales 480.75 by 72 / 96 to
// 360.
const LayoutCase kLayoutCases[] = {
    {"Identity", 640, 480, 96, 96, 640, 480, 1, 1, 0, 1, 1, 0, 0, 0, 640, 480},
    {"FitsWidth", 641, 481, 96, 96, 1000, 750, 1, 1, 0, 1, 1, 0, 0, 0, 641, 480},
    {"CommentsAtBottom", 641, 481, 96, 96, 1000, 750, 1, 1, 0, 1, 1, 1, 0, 1, 641, 480},
    {"Transposed", 641, 481, 96, 96, 1000, 750, 1, 1, 1, 1, 1, 0, 140, 0, 360, 481},
    {"WeightsOwnSize", 641, 481, 96, 96, 320, 200, 960, 800, 0, 1, 0, 0, 187, 140, 266, 200},
    {"WeightsFitted", 641, 481, 96, 96, 320, 200, 960, 800, 0, 1, 1, 0, 0, 0, 641, 480},
    {"ZoomedOwnSize", 641, 481, 96, 96, 100, 80, 1, 1, 0, 2, 0, 0, 541, 401, 200, 160},
    {"TallerPixels", 641, 481, 96, 72, 1024, 768, 1, 1, 0, 1, 1, 0, 0, 60, 641, 360},
    // 640 x 400 in a 2 x 2 area becomes the 16 x 16 minimum box, and 16 x 10 grows to 16.
    {"MinimumBox", 2, 2, 96, 96, 640, 400, 1, 1, 0, 1, 1, 0, -7, -7, 16, 16},
};

class LayoutTest : public StoreTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, SizeAndPosition) {
  const LayoutCase& c = GetParam();
  store_->Reset(c.storedW, c.storedH, c.aspX, c.aspY, 1, 0, 75);
  store_->Layout(c.areaW, c.areaH, c.logX, c.logY, c.rotate, c.zoom, c.autoScale, c.comments);
  RECT r;
  store_->OutputRect(&r);
  EXPECT_EQ(r.left, c.outX);
  EXPECT_EQ(r.top, c.outY);
  // The right and bottom edges are the last pixels inside the rectangle, hence the + 1.
  EXPECT_EQ(r.right - r.left + 1, c.outW);
  EXPECT_EQ(r.bottom - r.top + 1, c.outH);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, ColumnMapSamplesNearestLower) {
  store_->Reset(1000, 750, 1, 1, 1, 0, 75);
  store_->Layout(641, 481, 96, 96, 0, 1, 1, 0);
  // Output column u reads stored column u x 1000 / 641 rounded down: 2 gives 3.12, so 3, and 5
  // gives 7.8, so 7. The last column reads 998, not 999.
  const int expected[] = {0, 1, 3, 4, 6, 7};
  for (int u = 0; u < 6; ++u) EXPECT_EQ(store_->ColumnMap[u], expected[u]) << "column " << u;
  EXPECT_EQ(store_->ColumnMap[640], 998);
  EXPECT_EQ(store_->RowMap[479], 748);
}

TEST(ReduceRatioTest, Table) {
  const struct {
    // A common factor is removed exactly where there is one, as 70000 : 30000 becomes 7 : 3.
    // 100001 : 7 has none and matches halving both sides twice with remainders dropped: 50000 : 3,
    // then 25000 : 1. The small pair 13 : 26 stays as it is, although 13 divides both.
    int32_t p, q, rp, rq;
  } cases[] = {
      {1923000, 1924000, 1923, 1924}, {100000, 50000, 2, 1}, {70000, 30000, 7, 3},
      {98304, 65536, 3, 2},           {100001, 7, 25000, 1}, {13, 26, 13, 26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.p) + " : " + std::to_string(c.q));
    int32_t p = c.p, q = c.q;
    ReduceRatio(&p, &q);
    EXPECT_EQ(p, c.rp);
    EXPECT_EQ(q, c.rq);
  }
}

// A 16 x 16 picture whose pixel at column c, row r holds index 16 r + c.
class OrientationTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_->Reset(16, 16, 1, 1, 1, 0, 75);
    for (int r = 0; r < 16; ++r) {
      std::vector<uint8_t> row(16);
      // The 256 pixels take the values 0 to 255 once each, so a byte read back names its source
      // position.
      for (int c = 0; c < 16; ++c) row[c] = static_cast<uint8_t>(16 * r + c);
      PutIndices(r, row);
    }
  }
};

// The first pixel tells the starting corner and the second the direction, so two pixels are enough
// to tell the eight turns apart.
TEST_F(OrientationTest, FirstTwoPixelsOfEachTurn) {
  const struct {
    int rotate, first, second;
  } cases[] = {
      {0, 0, 1},     // top-left, going right
      {1, 0, 16},    // top-left, going down
      {2, 15, 14},   // top-right, going left
      {3, 240, 224}, // bottom-left, going up
      {4, 240, 241}, // bottom-left, going right
      {5, 15, 31},   // top-right, going down
      {6, 255, 254}, // bottom-right, going left
      {7, 255, 239}, // bottom-right, going up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("Rotate " + std::to_string(c.rotate));
    store_->Layout(16, 16, 96, 96, c.rotate, 1, 1, 0);
    uint8_t row[16];
    store_->GetRow(0, 0, row, 16);
    // Each index was used once: the ranks are the identity.
    EXPECT_EQ(row[0], c.first);
    EXPECT_EQ(row[1], c.second);
  }
}

TEST_F(OrientationTest, ThreeByteTurnCopiesWholePixels) {
  store_->Reset(16, 16, 1, 1, 3, 0, 75);
  uint8_t red[16] = {}, green[16] = {}, blue[16] = {};
  red[15] = 1, green[15] = 2, blue[15] = 3;
  // The single coloured pixel sits in the bottom right corner, where turn 6 starts. It must come
  // out first and with its bytes still in blue, green, red order; reversing the row byte by byte
  // would give 0, 0, 0 first.
  store_->PutRow(0, 15, red, green, blue, 16, -1);
  store_->Layout(16, 16, 96, 96, 6, 1, 1, 0);
  uint8_t row[48];
  store_->GetRow(0, 0, row, 16);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{3, 2, 1, 0, 0, 0}));
}

TEST_F(OrientationTest, BorderFillAroundThePicture) {
  PaletteBlock block{};
  block.version = 0x300;
  block.count = 256;
  // The other entries are black, so 200 is the one brightest index and becomes the border.
  block.entries[200] = PaletteEntry{255, 255, 255, 0};
  store_->SetPalette(block);
  ASSERT_EQ(store_->BorderIndex, 200);
  // Area 22 x 20 with the picture kept at 16 x 16: placed at (3, 2).
  store_->Layout(22, 20, 96, 96, 0, 1, 0, 0);
  uint8_t row[22];
  store_->GetRow(0, 1, row, 22);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 22), std::vector<uint8_t>(22, 200)) << "row above";
  store_->GetRow(0, 3, row, 22);
  std::vector<uint8_t> expected(22, 200);
  for (int c = 0; c < 16; ++c) expected[3 + c] = static_cast<uint8_t>(16 + c);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 22), expected) << "3 fill pixels, picture row 1, 3 fill pixels";
  // Columns 20 to 24 start behind the picture's last column, 18, and run past the 22 wide area;
  // they are still filled.
  store_->GetRow(20, 3, row, 5);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 5), std::vector<uint8_t>(5, 200)) << "right of the picture";
}

TEST_F(StoreTest, GetRowEmitsOutputIndex) {
  store_->Reset(16, 16, 1, 1, 1, 0, 75);
  for (int y = 0; y < 16; ++y) PutIndices(y, std::vector<uint8_t>(16, 9));
  store_->Layout(16, 16, 96, 96, 0, 1, 1, 0);
  uint8_t row[16];
  // Index 9 has the count 247 + 256 = 503, the highest, so its rank is 0 and GetRow delivers 0
  // instead of 9.
  store_->GetRow(0, 5, row, 16);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 16), std::vector<uint8_t>(16, 0)) << "index 9 ranks first";
}

TEST_F(StoreTest, EmptyStoreShowsMinimumFill) {
  SetFreeSpaceOverride(100);
  store_->Reset(16, 6000, 1, 1, 1, 0, 100);
  // The 100 byte budget leaves no stored column. The output box still takes the 16 x 16 minimum,
  // centred at (100 - 16) / 2 = 42, and row 50 crosses it with border fill throughout.
  ASSERT_EQ(store_->width, 0);
  store_->SetGreyPalette();
  store_->Layout(100, 100, 96, 96, 0, 1, 1, 0);
  EXPECT_EQ(store_->outputWidth, 16);
  EXPECT_EQ(store_->outputHeight, 16);
  EXPECT_EQ(store_->outputX, 42);
  uint8_t row[100];
  store_->GetRow(0, 50, row, 100);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 100), std::vector<uint8_t>(100, 255));
}

}  // namespace
