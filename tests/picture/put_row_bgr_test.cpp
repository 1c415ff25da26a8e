// The interleaved row copy of three-byte pictures: the same stored bytes as
// the three-plane copy for the same pixels, at full and half size.
#include <algorithm>

#include "picture_test_support.h"

namespace {

// Compares two ways of putting rows into a three-byte picture: PutRowBGR, which takes interleaved
// pixels, and PutRow, which takes separate red, green and blue planes. For each case the picture
// is reset to a known fill, written one way and compared whole with the expected rows, then reset
// and written the other way. The fill value occurs in none of the source pixels, so an untouched
// byte can be told from a stored one. A last test covers the one-byte picture, which ignores
// interleaved rows.
enum : uint8_t { kFill = 0xEE };

struct BgrCase {
  const char* name;
  int side;            // square source picture
  uint32_t freeBytes;  // with 100 percent: 64 x 64 x 3 does not fit 10,000
  int x, y;
  std::vector<uint8_t> bgr;
  int storedRow, offset;        // where the stored bytes land
  std::vector<uint8_t> stored;  // empty: nothing stored
};

// At half size pixel x lands at byte x / 2 x 3 of row y / 2, so x = 4, y = 6 gives row 3, offset
// 6. The last case reaches source pixel 64, one past the edge, yet is kept because the fit holds
// in stored pixels: 30 + 2 = 32.
const BgrCase kBgrCases[] = {
    {"FullSize", 16, 512u << 20, 2, 3, {1, 2, 3, 4, 5, 6}, 3, 6, {1, 2, 3, 4, 5, 6}},
    {"FullSizeEndsOnRightEdge", 16, 512u << 20, 14, 15, {7, 8, 9, 10, 11, 12}, 15, 42, {7, 8, 9, 10, 11, 12}},
    {"FullSizePastRightEdgeDroppedWhole", 16, 512u << 20, 15, 0, {7, 8, 9, 10, 11, 12}, 0, 0, {}},
    {"HalfSizeEverySecondPixel", 64, 10000, 4, 6,
     {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42, 50, 51, 52, 60, 61, 62}, 3, 6,
     {10, 11, 12, 30, 31, 32, 50, 51, 52}},
    {"HalfSizeOddRowDropped", 64, 10000, 4, 5, {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42}, 0, 0, {}},
    // Five pixels at 60 keep pixels 60 and 62, stored 30 and 31 of 32.
    {"HalfSizeOddLengthOnRightEdge", 64, 10000, 60, 62,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 31, 90, {1, 2, 3, 7, 8, 9}},
};

class PutRowBgrTest : public StoreTest, public ::testing::WithParamInterface<BgrCase> {
 protected:
  void ResetFor(const BgrCase& c) {
    SetFreeSpaceOverride(c.freeBytes);
    store_->Reset(static_cast<int16_t>(c.side), static_cast<int16_t>(c.side), 1, 1, 3, kFill, 100);
  }
  // The rows are copied out, so the result outlives the next Reset, which refills the store.
  std::vector<std::vector<uint8_t>> AllRows() const {
    std::vector<std::vector<uint8_t>> all;
    for (int y = 0; y < store_->height; ++y) all.push_back(StoredRow(y));
    return all;
  }
};

TEST_P(PutRowBgrTest, StoresWhatThePlaneCopyStores) {
  const BgrCase& c = GetParam();
  const auto length = static_cast<int16_t>(c.bgr.size() / 3);
  ResetFor(c);
  // The 64 x 64 picture needs 12,288 bytes against a budget of 10,000, which forces the factor 2
  // that the half-size cases rely on.
  ASSERT_EQ(store_->SubSample, c.side == 64 ? 2 : 1);
  store_->PutRowBGR(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), c.bgr.data(), length);

  std::vector<std::vector<uint8_t>> expected(store_->height, std::vector<uint8_t>(store_->width * 3, kFill));
  // For a dropped row nothing is copied, and the whole picture is expected to be fill.
  std::copy(c.stored.begin(), c.stored.end(), expected[c.storedRow].begin() + c.offset);
  const std::vector<std::vector<uint8_t>> viaBgr = AllRows();
  EXPECT_EQ(viaBgr, expected);
  // Three-byte pixels leave the index counts at their starting values.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(gColourStats.UseCounts[i], 256 - i) << "count " << i;

  std::vector<uint8_t> red, green, blue;
  for (size_t i = 0; i < c.bgr.size(); i += 3) {
    blue.push_back(c.bgr[i]);
    green.push_back(c.bgr[i + 1]);
    red.push_back(c.bgr[i + 2]);
  }
  // Without this second Reset the bytes from PutRowBGR would still be there and could hide a
  // PutRow that stores nothing.
  ResetFor(c);
  store_->PutRow(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), red.data(), green.data(), blue.data(), length,
                 -1);
  EXPECT_EQ(AllRows(), viaBgr);
}

INSTANTIATE_TEST_SUITE_P(Rows, PutRowBgrTest, ::testing::ValuesIn(kBgrCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, OneBytePictureTakesNothingFromAnInterleavedRow) {
  store_->Reset(16, 16, 1, 1, 1, 9, 75);
  const std::vector<uint8_t> bgr(48, 4);
  store_->PutRowBGR(0, 2, bgr.data(), 16);
  EXPECT_EQ(StoredRow(2), std::vector<uint8_t>(16, 9));
  EXPECT_EQ(gColourStats.UseCounts[4], 252);
}

}  // namespace
