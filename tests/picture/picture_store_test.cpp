// The store's sizing, row copy, palette, comment and ranking rules, checked
// against hand-worked values.
#include <cstdlib>
#include <cstring>

#include "picture_test_support.h"

namespace {

// Exercises one PictureStore, made afresh for each test by the StoreTest fixture, and compares its
// row bytes, sizes and the global gColourStats with worked values. Picture tests call Reset to set
// size, depth and fill, then feed rows through PutRow and read them back with StoredRow. Rows must
// come after Reset, which lays out the picture they go into. Index counts start at 256 - i for
// index i, and the counting and ranking figures build on that base. Sizes and row edges run as
// case tables.
struct SizeCase {
  const char* name;
  uint32_t freeBytes;
  int percent, width, height, bpp;
  int storedWidth, storedHeight, subSample;
};

// Each reduction doubles SubSample and halves both sides, rounding down. RowLimitThenCap: 8 MiB at
// 75 percent allows 6,291,456 bytes. The 12,000-byte source row is too long, and at 2 the picture
// still needs 2000 x 1500 x 3 = 9,000,000, so it ends at 4 with 2,250,000. BudgetBelowOnePixel
// goes on to 32, where 16 / 32 gives width 0.
const SizeCase kSizeCases[] = {
    {"SmallGrowsTo16", 512u << 20, 75, 10, 10, 1, 16, 16, 1},
    {"RowLimitThenCap", 8u << 20, 75, 4000, 3000, 3, 1000, 750, 4},
    {"PaletteXgaWhole", 8u << 20, 75, 1024, 768, 1, 1024, 768, 1},
    {"HalfOfTwoMiB", 2u << 20, 50, 1024, 768, 3, 512, 384, 2},
    {"WideRow", 512u << 20, 75, 7000, 100, 1, 3500, 50, 2},
    {"RowExactly6000Bytes", 512u << 20, 75, 2000, 10, 3, 2000, 16, 1},
    {"TooManyRows", 512u << 20, 75, 100, 7000, 1, 50, 3500, 2},
    // 2^30 x 100 wraps to 0 in 32 bits; the budget must still be 4,000,000.
    {"BudgetWithoutOverflow", 1u << 30, 100, 2000, 2000, 1, 2000, 2000, 1},
    {"BudgetBelowOnePixel", 100, 100, 16, 6000, 1, 0, 187, 32},
};

class StoreSizeTest : public StoreTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(StoreSizeTest, StoredSize) {
  const SizeCase& c = GetParam();
  // Must precede Reset, whose budget is a percentage of this figure; otherwise the fixture's 512
  // MiB would apply to every case.
  SetFreeSpaceOverride(c.freeBytes);
  store_->Reset(c.width, c.height, 1, 1, c.bpp, 0, c.percent);
  EXPECT_EQ(store_->width, c.storedWidth);
  EXPECT_EQ(store_->height, c.storedHeight);
  EXPECT_EQ(store_->SubSample, c.subSample);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Sizes, StoreSizeTest, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The starting counts fall from 256 at index 0 to 1 at index 255. With no two equal, ranking by
// use leaves every index in its own place.
TEST_F(StoreTest, CreateStartsAt16By16WithIdentityRanks) {
  EXPECT_EQ(store_->width, 16);
  EXPECT_EQ(store_->height, 16);
  EXPECT_EQ(store_->SubSample, 1);
  EXPECT_EQ(store_->BytesPerPixel(), 1);
  EXPECT_EQ(store_->outputWidth, 16);
  EXPECT_EQ(gColourStats.UseCounts[0], 256);
  EXPECT_EQ(gColourStats.UseCounts[255], 1);
  EXPECT_EQ(gColourStats.RankOf[77], 77);
}

// The 10 x 10 picture is stored as 16 x 16, so columns 10 to 15 and rows 10 to 15 receive no
// source pixels and must show the fill value 9.
TEST_F(StoreTest, SmallPictureKeepsFillOutsideItsRows) {
  store_->Reset(10, 10, 1, 1, 1, 9, 75);
  PutIndices(0, std::vector<uint8_t>(10, 3));
  std::vector<uint8_t> row0(16, 9);
  std::fill(row0.begin(), row0.begin() + 10, 3);
  EXPECT_EQ(StoredRow(0), row0);
  for (int y : {1, 9, 10, 15}) EXPECT_EQ(StoredRow(y), std::vector<uint8_t>(16, 9)) << "row " << y;
}

TEST_F(StoreTest, ThreeByteFillGoesToEveryByte) {
  store_->Reset(16, 16, 1, 1, 3, 0xAB, 75);
  EXPECT_EQ(StoredRow(15), std::vector<uint8_t>(48, 0xAB));
}

// At SubSample 2, source row y lands in stored row y / 2 if y is even, and stored pixel j comes
// from source pixel 2j. The modulus 251 is odd, so the pattern does not line up with the step of
// two: pixel 125 reads 250, and pixel 3499 reads 6998 % 251 = 221.
TEST_F(StoreTest, SubSampledRowsTakeEverySecondPixel) {
  store_->Reset(7000, 100, 1, 1, 1, 0, 75);
  ASSERT_EQ(store_->SubSample, 2);
  std::vector<uint8_t> source(7000);
  for (int i = 0; i < 7000; ++i) source[i] = static_cast<uint8_t>(i % 251);
  PutIndices(3, source);
  EXPECT_EQ(StoredRow(1), std::vector<uint8_t>(3500, 0)) << "odd source row ignored";
  PutIndices(4, source);
  const std::vector<uint8_t> row2 = StoredRow(2);
  for (int j : {0, 1, 2, 125, 3499}) EXPECT_EQ(row2[j], (2 * j) % 251) << "stored pixel " << j;
}

struct PutCase {
  const char* name;
  int x, y, length;
  bool stored;
};

// A row is stored if x + length stays within the width: 6 + 10 = 16 fits, while 7 + 10 = 17 is
// dropped whole, not clipped.
const PutCase kPutCases[] = {
    {"Whole", 0, 5, 16, true},
    {"EndsOnRightEdge", 6, 5, 10, true},
    {"PastRightEdgeDroppedWhole", 7, 5, 10, false},
    {"NegativeX", -1, 5, 4, false},
    {"NegativeY", 0, -1, 4, false},
    {"BelowLastRow", 0, 16, 4, false},
    {"StartsPastRightEdge", 16, 5, 1, false},
    {"ZeroLength", 0, 5, 0, false},
};

class PutRowEdgeTest : public StoreTest, public ::testing::WithParamInterface<PutCase> {};

TEST_P(PutRowEdgeTest, StoresOnlyInsideThePicture) {
  const PutCase& c = GetParam();
  store_->Reset(16, 16, 1, 1, 1, 0, 75);
  const std::vector<uint8_t> source(16, 7);
  store_->PutRow(c.x, c.y, source.data(), nullptr, nullptr, c.length, -1);
  int sevens = 0;
  for (int y = 0; y < 16; ++y)
    for (uint8_t b : StoredRow(y)) sevens += b == 7;
  EXPECT_EQ(sevens, c.stored ? c.length : 0);
  // A dropped row must leave the statistics alone too. Index 7 starts at 256 - 7 = 249, so the
  // Whole case ends at 265 and the rejected ones stay at 249.
  EXPECT_EQ(gColourStats.UseCounts[7], 256 - 7 + (c.stored ? c.length : 0));
}

INSTANTIATE_TEST_SUITE_P(Edges, PutRowEdgeTest, ::testing::ValuesIn(kPutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The transparent index 5 leaves the fill 9 in place at pixels 0 and 2, yet both uses are counted:
// 251 + 2. Pixel 4 is 9 because the source row has just four pixels.
TEST_F(StoreTest, TransparentIndexKeepsPixelButCounts) {
  store_->Reset(16, 16, 1, 1, 1, 9, 75);
  PutIndices(2, {5, 1, 5, 2}, 5);
  const std::vector<uint8_t> row = StoredRow(2);
  EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 5), (std::vector<uint8_t>{9, 1, 9, 2, 9}));
  EXPECT_EQ(gColourStats.UseCounts[5], 251 + 2);
  EXPECT_EQ(gColourStats.UseCounts[1], 255 + 1);
}

TEST_F(StoreTest, ColourPixelsAreStoredBlueGreenRed) {
  store_->Reset(16, 16, 1, 1, 3, 0, 75);
  const uint8_t red[] = {10}, green[] = {20}, blue[] = {30};
  // Pixel x = 1 starts at byte 3 of a three-byte row.
  store_->PutRow(1, 4, red, green, blue, 1, -1);
  const std::vector<uint8_t> row = StoredRow(4);
  EXPECT_EQ(std::vector<uint8_t>(row.begin() + 3, row.begin() + 6), (std::vector<uint8_t>{30, 20, 10}));
  // Colour values are not palette indices, so the red value 10 leaves count 10 at its starting 256
  // - 10 = 246.
  EXPECT_EQ(gColourStats.UseCounts[10], 246);
}

void* FailingAllocate(size_t) { return nullptr; }

// When row allocation fails, rows stay writable by pointing at one spare row. Rows 3 and 8 then
// alias each other, so the later write of 6 is what row 3 reads back.
TEST_F(StoreTest, FailedRowsShareTheSpareRow) {
  store_->allocateRow = FailingAllocate;
  store_->Reset(16, 16, 1, 1, 1, 0, 75);
  PutIndices(3, std::vector<uint8_t>(16, 4));
  PutIndices(8, std::vector<uint8_t>(16, 6));
  EXPECT_EQ(store_->rows[3], store_->SpareRow);
  EXPECT_EQ(StoredRow(3), std::vector<uint8_t>(16, 6));
  // With a working allocator back in place, the next Reset must replace the spare pointers with
  // separate rows; keeping them would let rows overwrite each other.
  store_->allocateRow = std::malloc;
  store_->Reset(16, 16, 1, 1, 1, 1, 75);
  EXPECT_NE(store_->rows[3], store_->SpareRow);
  EXPECT_EQ(StoredRow(3), std::vector<uint8_t>(16, 1));
}

TEST_F(StoreTest, SmallerPictureAfterLargerIsFilledAndSized) {
  store_->Reset(1000, 1000, 1, 1, 3, 5, 75);
  store_->Reset(20, 30, 1, 1, 1, 2, 75);
  EXPECT_EQ(store_->width, 20);
  EXPECT_EQ(StoredRow(29), std::vector<uint8_t>(20, 2));
  // Row pointers past the new height must be null, even though the larger picture before used
  // them.
  EXPECT_EQ(store_->rows[30], nullptr);
}

// Between two pictures the placeholder keeps the row blocks, and however the
// shapes change, the blocks held stay within the store's cap.
TEST_F(StoreTest, RowBlocksOutliveThePlaceholderWithinTheCap) {
  store_->Reset(600, 1000, 1, 1, 3, 0, 75);
  // Kept for an address comparison after the third Reset; it is not read through, as the block may
  // not belong to a visible row in between.
  const uint8_t* before = store_->rows[900];
  store_->Reset(16, 16, 1, 1, 1, 1, 75);
  EXPECT_EQ(store_->rows[900], nullptr);
  store_->Reset(600, 1000, 1, 1, 3, 0, 75);
  EXPECT_EQ(store_->rows[900], before);

  // Width, height and bytes per pixel, ordered so that long rows and many rows alternate. If
  // blocks were never released, 660 rows of 6000 bytes plus 5340 further rows of 16 would hold
  // 4,045,440 bytes, although each picture alone needs less than 4,000,000.
  const int shapes[][3] = {{2000, 660, 3}, {16, 6000, 1}, {1300, 3000, 1}, {600, 2200, 3}, {16, 16, 1}};
  for (const auto& shape : shapes) {
    store_->Reset(static_cast<int16_t>(shape[0]), static_cast<int16_t>(shape[1]), 1, 1,
                  static_cast<int16_t>(shape[2]), 0, 75);
    int64_t held = 0;
    // Sums over kMaxRows rather than the current height, so that blocks kept for rows the picture
    // does not show are counted as well.
    for (int y = 0; y < kMaxRows; ++y) held += store_->rowCapacity[y];
    EXPECT_LE(held, kMaxPictureBytes) << shape[0] << " x " << shape[1];
    EXPECT_EQ(StoredRow(store_->height - 1), std::vector<uint8_t>(store_->width * store_->bytesPerPixel, 0));
  }
}

// CR LF makes a single break and the character 200 is dropped, so the length is 2 + 1 + 2 = 5. A
// zero character clears the whole comment.
TEST_F(StoreTest, CommentLines) {
  for (int ch : {int{'a'}, int{'b'}, 13, 10, int{'c'}, 200, int{'d'}}) store_->AddCommentChar(ch);
  EXPECT_STREQ(store_->CommentLine(0), "ab");
  EXPECT_STREQ(store_->CommentLine(1), "cd");
  EXPECT_STREQ(store_->CommentLine(2), "");
  EXPECT_EQ(store_->CommentLength, 5);
  store_->AddCommentChar(0);
  EXPECT_EQ(store_->CommentLength, 0);
  EXPECT_STREQ(store_->CommentLine(0), "");
}

// Once 2016 bytes are held, further characters are ignored, line breaks included. The text
// therefore stays one line, and asking for later lines yields empty text.
TEST_F(StoreTest, CommentStopsAt2016Bytes) {
  for (int i = 0; i < 2016; ++i) store_->AddCommentChar('x');
  store_->AddCommentChar(10);
  store_->AddCommentChar('y');
  EXPECT_EQ(store_->CommentLength, 2016);
  EXPECT_EQ(std::strlen(store_->CommentLine(0)), 2016u);
  for (int n = 1; n <= 32; ++n) EXPECT_STREQ(store_->CommentLine(n), "") << "line " << n;
}

// The block is zeroed first, so entries past the list are black. The list must fit in
// block.entries, because std::copy does no bounds check.
PaletteBlock Palette(std::initializer_list<PaletteEntry> entries) {
  PaletteBlock block{};
  block.version = 0x300;
  block.count = static_cast<uint16_t>(entries.size());
  std::copy(entries.begin(), entries.end(), block.entries);
  return block;
}

// Ties go to the lowest index, and an empty palette gives 0. The cases share one store, so
// SetPalette must work the border out afresh: the first case leaves 1 and AllBlack has to bring it
// back to 0.
TEST_F(StoreTest, BorderIndexIsFirstBrightest) {
  const PaletteEntry black{0, 0, 0, 0}, white{255, 255, 255, 0};
  struct {
    const char* name;
    PaletteBlock block;
    int border;
  } cases[] = {
      {"BlackWhiteWhite", Palette({black, white, white}), 1},
      {"AllBlack", Palette({black, black, black}), 0},
      {"Empty", Palette({}), 0},
      // luminances 28, 150, 76
      {"GreenBrightest", Palette({{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_->SetPalette(c.block);
    EXPECT_EQ(store_->BorderIndex, c.border);
  }
}

// SetPalette copies count entries and leaves the others, so entry 100 still holds grey 100 from
// the palette before.
TEST_F(StoreTest, SetPaletteKeepsEntriesBeyondCount) {
  store_->SetGreyPalette();
  EXPECT_EQ(store_->BorderIndex, 255);
  store_->SetPalette(Palette({{1, 2, 3, 0}}));
  EXPECT_EQ(store_->palette.count, 1);
  EXPECT_EQ(store_->palette.entries[0].blue, 3);
  EXPECT_EQ(store_->palette.entries[100].red, 100);
  EXPECT_EQ(store_->palette.entries[100].green, 100);
}

// All 256 pixels use index 7, raising its count to 249 + 256 = 505, above the 256 of index 0.
// Indices below 7 move up one rank, while those above keep theirs.
TEST_F(StoreTest, SingleIndexRanksFirstOthersInIndexOrder) {
  store_->Reset(16, 16, 1, 1, 1, 0, 75);
  for (int y = 0; y < 16; ++y) PutIndices(y, std::vector<uint8_t>(16, 7));
  store_->RankColours();
  EXPECT_EQ(gColourStats.RankOf[7], 0);
  for (int i : {0, 6}) EXPECT_EQ(gColourStats.RankOf[i], i + 1);
  for (int i : {8, 255}) EXPECT_EQ(gColourStats.RankOf[i], i);
  EXPECT_EQ(gColourStats.OutputIndex[7], 0);
}

TEST_F(StoreTest, FreshResetRanksIdentity) {
  store_->Reset(16, 16, 1, 1, 1, 0, 75);
  store_->RankColours();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(gColourStats.RankOf[i], i);
}

// Each index gets 8 x 16 = 128 uses: 255 + 128 = 383 and 254 + 128 = 382. Index 0 falls to rank 2
// and index 3, at 253, stays at rank 3. The grey palette makes an entry's red value equal its
// original index, which shows where each colour went.
TEST_F(StoreTest, RankedPaletteAndDeviceIndicesFollowRanks) {
  store_->Reset(16, 16, 1, 1, 1, 0, 75);
  store_->SetGreyPalette();
  // Indices 1 and 2 used equally often: counts 383 and 382, index 0 stays at 256.
  for (int y = 0; y < 8; ++y) PutIndices(y, std::vector<uint8_t>(16, 1));
  for (int y = 8; y < 16; ++y) PutIndices(y, std::vector<uint8_t>(16, 2));
  store_->RankColours();
  EXPECT_EQ(gColourStats.RankOf[1], 0);
  EXPECT_EQ(gColourStats.RankOf[2], 1);
  EXPECT_EQ(gColourStats.RankOf[0], 2);
  EXPECT_EQ(gColourStats.RankOf[3], 3);
  PaletteBlock ranked{};
  store_->RankedPalette(&ranked);
  EXPECT_EQ(ranked.count, 256);
  EXPECT_EQ(ranked.entries[0].red, 1);
  EXPECT_EQ(ranked.entries[1].red, 2);
  EXPECT_EQ(ranked.entries[2].red, 0);
  uint8_t table[256];
  // The device table is looked up by rank, not by index: index 0 has rank 2, so it gets 255 - 2 =
  // 253. A reversed table tells this apart from plain ranks.
  for (int r = 0; r < 256; ++r) table[r] = static_cast<uint8_t>(255 - r);
  store_->SetDeviceIndices(table);
  EXPECT_EQ(gColourStats.OutputIndex[1], 255);
  EXPECT_EQ(gColourStats.OutputIndex[0], 253);
  EXPECT_EQ(gColourStats.OutputIndex[3], 252);
}

}  // namespace
