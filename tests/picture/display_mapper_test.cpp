// Colour tables, palettes, toning and the dithering patterns of the display
// mapper, and the device values read back on a palette display.
#include <cstring>

#include "picture/display_mapper.h"
#include "picture_test_support.h"
#include "platform/gdi/display.h"
#include "shell/program.h"

namespace {

// Each test starts with a fresh mapper, also reachable through gDisplayMapper, and with grey_,
// whose entry i is the grey i. A value read from a table is therefore the toned form of its own
// index, with no palette colour in between.
class MapperTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    BuildErrorShares();
    SetUpRowBitmapInfo();
    mapper_ = DisplayMapper::Create();
    ASSERT_NE(mapper_, nullptr);
    gDisplayMapper = mapper_;
    grey_.version = 0x300;
    grey_.count = 256;
    for (int i = 0; i < 256; ++i) grey_.entries[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  }
  void TearDown() override {
    DisplayMapper::Destroy(mapper_);
    gDisplayMapper = nullptr;
    StoreTest::TearDown();
  }
  // Maps one row of identical one-byte pixels and returns the codes.
  std::vector<uint8_t> MapIndices(int value, int n) {
    // MapRow works in place: one-byte pixels go in and the same bytes come back as codes, so the
    // row must be built anew for every call. The length is passed as int16_t, so n may not exceed
    // 32767.
    std::vector<uint8_t> row(n, static_cast<uint8_t>(value));
    mapper_->MapRow(row.data(), static_cast<int16_t>(n), 1);
    return row;
  }
  bool ErrorsAllZero() const {
    for (const auto& channel : mapper_->ErrorRows)
      for (const auto& row : channel)
        for (int8_t e : row)
          if (e != 0) return false;
    return true;
  }

  DisplayMapper* mapper_ = nullptr;
  PaletteBlock grey_{};
};

TEST(ToneCurvesTest, SampleValues) {
  // Columns are curves 1 to 9, held at indexes 0 to 8. Curves before the fifth lighten and those
  // after it darken, while both ends stay fixed. Curve 3 takes 64 to 255 x sqrt(64/255) = 128;
  // curve 7 takes it to 255 x (64/255)^2 = 16.
  const int at64[9] = {161, 147, 128, 101, 64, 32, 16, 8, 4};
  const int at128[9] = {203, 194, 181, 161, 128, 91, 64, 46, 32};
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE("curve " + std::to_string(k + 1));
    EXPECT_EQ(ToneCurves[k][0], 0);
    EXPECT_EQ(ToneCurves[k][64], at64[k]);
    EXPECT_EQ(ToneCurves[k][128], at128[k]);
    EXPECT_EQ(ToneCurves[k][255], 255);
  }
  for (int v = 0; v < 256; ++v) ASSERT_EQ(ToneCurves[4][v], v) << "curve 5 is the identity";
  // 255 (v/255)^2 at 200 is 156.86; at 3 is 0.035.
  EXPECT_EQ(ToneCurves[6][200], 157);
  EXPECT_EQ(ToneCurves[6][3], 0);
}

// SetUp has already called Create, and nothing here calls PrepareTables, so these are the values a
// new mapper leaves in the shared gMapperState: two-level colour dithering, with table cells at
// 255.
TEST_F(MapperTest, CreateSetsDefaults) {
  EXPECT_EQ(gMapperState.dither, 1);
  EXPECT_EQ(gMapperState.colour, 1);
  EXPECT_EQ(gMapperState.colourCount, 2);
  EXPECT_EQ(gMapperState.DisplayTables[3][17], 255);
}

TEST_F(MapperTest, DefaultTablesOfGreyPalette) {
  // The arguments after the palette are dither, colour, brightness and contrast. The middle
  // setting 5 leaves the display tables as the identity, but the dither tables use a darker curve,
  // the seventh: 128 becomes 64 and 64 becomes 16.
  mapper_->PrepareTables(grey_, 0, 1, 5, 5);
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE("table " + std::to_string(t));
    for (int v : {0, 64, 128, 255}) EXPECT_EQ(gMapperState.DisplayTables[t][v], v);
    EXPECT_EQ(gMapperState.DitherTables[t][128], 64);
    EXPECT_EQ(gMapperState.DitherTables[t][64], 16);
  }
  EXPECT_EQ(gMapperState.colourCount, 256);
}

TEST_F(MapperTest, Brightness) {
  // Below 5, brightness scales towards black: 200 x 3/5 = 120. Above 5, it moves the value towards
  // white by a share of what is left: 100 + 155 x 2/5 = 162. Settings outside 0 to 10 act as the
  // nearest end, so -2 gives black and 14 gives white.
  const struct {
    int brightness, in, out;
  } cases[] = {
      {3, 200, 120}, {3, 255, 153}, {7, 100, 162}, {7, 0, 102}, {0, 200, 0},
      {10, 0, 255},  {5, 77, 77},   {-2, 200, 0},  {14, 0, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("brightness " + std::to_string(c.brightness) + " of " + std::to_string(c.in));
    mapper_->PrepareTables(grey_, 0, 1, static_cast<int16_t>(c.brightness), 5);
    EXPECT_EQ(gMapperState.DisplayTables[0][c.in], c.out);
    EXPECT_EQ(gMapperState.DisplayTables[3][c.in], c.out);
  }
}

TEST_F(MapperTest, ContrastChoosesCurves) {
  // The display table takes the curve numbered by the contrast, and the dither table a different
  // one: contrast 1 pairs curves 1 and 3, contrast 6 pairs 6 and 8. At contrast 9 the dither table
  // still uses curve 8, hence 46 and not 32. Contrasts 0 and 12 act as 1 and 9.
  const struct {
    int contrast, display128, dither128;
  } cases[] = {
      {1, 203, 181}, {3, 181, 128}, {6, 91, 46}, {9, 32, 46}, {0, 203, 181}, {12, 32, 46},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("contrast " + std::to_string(c.contrast));
    mapper_->PrepareTables(grey_, 0, 1, 5, static_cast<int16_t>(c.contrast));
    EXPECT_EQ(gMapperState.DisplayTables[1][128], c.display128);
    EXPECT_EQ(gMapperState.DitherTables[1][128], c.dither128);
  }
}

TEST_F(MapperTest, EntriesBeyondCountStayWhite) {
  PaletteBlock block = grey_;
  // Entry 3 still holds grey 3 in the block, so the 255 expected below shows that the count, not
  // the contents, decides which entries are used.
  block.count = 3;
  mapper_->PrepareTables(block, 0, 1, 5, 5);
  EXPECT_EQ(gMapperState.DisplayTables[0][2], 2);
  EXPECT_EQ(gMapperState.DisplayTables[0][3], 255);
  EXPECT_EQ(gMapperState.colourCount, 3);
}

TEST_F(MapperTest, FillPalette) {
  PaletteBlock block{};
  mapper_->PrepareTables(grey_, 1, 1, 5, 5);
  mapper_->FillPalette(&block);
  EXPECT_EQ(block.count, 8);
  // A dithered colour code is a sum of bits, blue 1, green 2 and red 4, and the palette follows
  // it. Entry 5 = 4 + 1 is red with blue, and entry 2 is pure green.
  EXPECT_EQ((std::vector<int>{block.entries[5].red, block.entries[5].green, block.entries[5].blue}),
            (std::vector<int>{255, 0, 255}));
  EXPECT_EQ(block.entries[2].green, 255);
  EXPECT_EQ(block.entries[2].red, 0);

  // Dithering without colour needs just two entries, black at 0 and white at 1, matching the codes
  // MapRow writes in that mode.
  mapper_->PrepareTables(grey_, 1, 0, 5, 5);
  mapper_->FillPalette(&block);
  EXPECT_EQ(block.count, 2);
  EXPECT_EQ(block.entries[0].red, 0);
  EXPECT_EQ(block.entries[1].blue, 255);

  PaletteBlock colours = grey_;
  colours.entries[9] = PaletteEntry{200, 100, 0, 0};
  mapper_->PrepareTables(colours, 0, 1, 3, 5);
  mapper_->FillPalette(&block);
  EXPECT_EQ(block.count, 256);
  EXPECT_EQ(block.version, 0x300);
  // Undithered, the palette itself carries the brightness: 200 x 3/5 = 120 and 100 x 3/5 = 60.
  // PC_NOCOLLAPSE asks GDI to give the entry its own system palette slot rather than match it to
  // an existing colour.
  EXPECT_EQ((std::vector<int>{block.entries[9].red, block.entries[9].green, block.entries[9].flags}),
            (std::vector<int>{120, 60, PC_NOCOLLAPSE}));

  mapper_->PrepareTables(colours, 0, 0, 3, 5);
  mapper_->FillPalette(&block);
  // Grey of (200, 100, 0) is 119, through brightness 3: 71.
  EXPECT_EQ((std::vector<int>{block.entries[9].red, block.entries[9].green, block.entries[9].blue}),
            (std::vector<int>{71, 71, 71}));
}

TEST_F(MapperTest, ToningColourTriples) {
  uint8_t row[6] = {0, 100, 200, 255, 255, 255};  // blue, green, red
  // Without dithering, colour triples keep three bytes a pixel and each channel is toned in place,
  // so 200 becomes 120 and 255 becomes 153.
  mapper_->PrepareTables(grey_, 0, 1, 3, 5);
  mapper_->MapRow(row, 2, 3);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{0, 60, 120, 153, 153, 153}));
  uint8_t greyRow[3] = {0, 100, 200};
  mapper_->PrepareTables(grey_, 0, 0, 3, 5);
  mapper_->MapRow(greyRow, 1, 3);
  // (30 x 120 + 59 x 60 + 11 x 0) / 100 = 71
  EXPECT_EQ(std::vector<uint8_t>(greyRow, greyRow + 3), (std::vector<uint8_t>{71, 71, 71}));
}

TEST_F(MapperTest, PaletteRowsPassUntouched) {
  // Brightness 3 would change these bytes if they were toned, but they are palette indexes.
  // FillPalette already applies the brightness to the entries, and altering an index would select
  // another colour.
  mapper_->PrepareTables(grey_, 0, 1, 3, 5);
  uint8_t row[4] = {1, 2, 200, 255};
  mapper_->MapRow(row, 4, 1);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{1, 2, 200, 255}));
}

TEST_F(MapperTest, BlackAndWhitePatterns) {
  using Rows = std::vector<std::vector<uint8_t>>;
  const struct {
    int value;
    Rows rows;
  } cases[] = {
      {128, {{0, 1, 0, 1, 0, 1, 0, 1}, {1, 0, 1, 0, 1, 0, 1, 0}}},
      {64, {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 1, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("value " + std::to_string(c.value));
    // Contrast 3 makes the dither curve the identity, so rank v dithers as v.
    mapper_->PrepareTables(grey_, 1, 0, 5, 3);
    // Rows must be mapped in order, since each one starts from the errors left by the row before.
    // That is why the same input gives different rows: value 64 lights no pixel, then every second
    // one, then only the first.
    for (size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(MapIndices(c.value, 8), c.rows[r]) << "row " << r;
  }
}

TEST_F(MapperTest, PureColoursLeaveNoError) {
  // Every channel here is 0 or 255, which the tone curves leave unchanged and a code bit
  // reproduces exactly, so no remainder is passed on to neighbours. Cyan is blue 1 + green 2 = 3.
  const struct {
    const char* name;
    uint8_t blue, green, red;
    int code;
  } cases[] = {{"red", 0, 0, 255, 4}, {"white", 255, 255, 255, 7}, {"black", 0, 0, 0, 0}, {"cyan", 255, 255, 0, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mapper_->PrepareTables(grey_, 1, 1, 5, 5);
    for (int r = 0; r < 3; ++r) {
      // The row is rebuilt each time because MapRow overwrites it. Ten triples shrink to ten
      // one-byte codes at the front of the 30 bytes, and only those are compared.
      std::vector<uint8_t> row;
      for (int i = 0; i < 10; ++i) row.insert(row.end(), {c.blue, c.green, c.red});
      mapper_->MapRow(row.data(), 10, 3);
      EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 10), std::vector<uint8_t>(10, c.code));
    }
    EXPECT_TRUE(ErrorsAllZero());
  }
}

TEST_F(MapperTest, LongestRowsDither) {
  for (int n : {5998, 5999, 6000}) {
    SCOPED_TRACE(n);
    mapper_->PrepareTables(grey_, 1, 0, 5, 5);
    std::vector<uint8_t> row(3 * n, 255);
    mapper_->MapRow(row.data(), static_cast<int16_t>(n), 3);
    mapper_->MapRow(row.data(), static_cast<int16_t>(n), 1);  // the codes, now rank 1, dither dark
    // At contrast 5, rank 1 dithers as 255 x (1/255)^2, which rounds to 0. No error builds up
    // along the row, so the last pixel must be as dark as the first, even at 6000 pixels.
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[n - 1], 0);
  }
}

// Adds an 8-bit screen and its DC to the mapper fixture, so that BuildPalette can be tested
// together with the rows the store then returns.
class PaletteDisplayTest : public MapperTest {
 protected:
  void SetUp() override {
    MapperTest::SetUp();
    ConfigureDisplay(64, 48, depth_);
    dc_ = GetDC(nullptr);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    ReleaseDC(nullptr, dc_);
    // gMapperState outlives the test, so the handle is cleared once deleted. Otherwise a later
    // test that builds no palette would delete the same handle again.
    if (gMapperState.displayPalette) DeleteObject(gMapperState.displayPalette);
    gMapperState.displayPalette = nullptr;
    // The display settings are shared as well; later tests get a 24-bit screen back.
    ConfigureDisplay(1024, 768, 24);
    MapperTest::TearDown();
  }
  // A one-byte picture using indices 3 (most), 1, 2: ranks 0, 1, 2.
  void StoreThreeColours() {
    PaletteBlock block{};
    block.version = 0x300;
    block.count = 4;
    block.entries[1] = PaletteEntry{10, 200, 30, 0};
    block.entries[2] = PaletteEntry{250, 20, 90, 0};
    block.entries[3] = PaletteEntry{40, 50, 160, 0};
    store_->Reset(16, 16, 1, 1, 1, 0, 75);
    store_->SetPalette(block);
    // Index 3 fills 8 rows, and indexes 1 and 2 fill 4 rows each. The tie keeps index order, which
    // gives index 1 rank 1 and index 2 rank 2.
    for (int y = 0; y < 16; ++y) PutIndices(y, std::vector<uint8_t>(16, y < 8 ? 3 : y < 12 ? 1 : 2));
    // The area has the picture's own size and there is no turn, so output row y shows stored row y
    // and the tests can pick a colour band by its row number.
    store_->Layout(16, 16, 96, 96, 0, 1, 1, 0);
  }
  int depth_ = 8;
  HDC dc_ = nullptr;
};

TEST_F(PaletteDisplayTest, RowsHoldDeviceValuesOfTheirColours) {
  StoreThreeColours();
  // Brightness and contrast stay at 5 so that the colours reach the system palette unchanged and
  // can be compared with the stored ones.
  mapper_->BuildPalette(dc_, 1, 0, 1, 5, 5);
  EXPECT_EQ(gMapperState.dither, 0);
  const PALETTEENTRY* system = TheDisplay().systemPalette;
  for (int y : {0, 8, 12}) {
    uint8_t row[16];
    store_->GetRow(0, static_cast<int16_t>(y), row, 16);
    const PaletteEntry& want = store_->palette.entries[y < 8 ? 3 : y < 12 ? 1 : 2];
    // The byte is a position in the system palette, and which position a colour receives is not
    // fixed. The test therefore looks up the colour there instead of expecting a certain number.
    const PALETTEENTRY& got = system[row[0]];
    SCOPED_TRACE("row " + std::to_string(y) + " device value " + std::to_string(row[0]));
    EXPECT_EQ((std::vector<int>{got.peRed, got.peGreen, got.peBlue}), (std::vector<int>{want.red, want.green, want.blue}));
  }
}

TEST_F(PaletteDisplayTest, WithoutPaletteDisplayRowsHoldRanks) {
  StoreThreeColours();
  // With the second argument 0 no device values are put into the rows. Row 12 lies in the band of
  // index 2, so its rank 2 comes back.
  mapper_->BuildPalette(dc_, 0, 0, 1, 5, 5);
  uint8_t row[16];
  store_->GetRow(0, 12, row, 16);
  EXPECT_EQ(row[0], 2);
}

TEST_F(PaletteDisplayTest, ColourTriplesAlwaysDitherHere) {
  store_->Reset(16, 16, 1, 1, 3, 0, 75);
  store_->SetGreyPalette();
  store_->Layout(16, 16, 96, 96, 0, 1, 1, 0);
  const struct {
    int colour, count;
  } cases[] = {{1, 8}, {0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("colour " + std::to_string(c.colour));
    // Dithering is requested as 0 yet ends up as 1: on a palette display, three-byte pixels are
    // reduced to the fixed 8 colours, or to black and white when colour is off.
    mapper_->BuildPalette(dc_, 1, 0, static_cast<int16_t>(c.colour), 5, 5);
    EXPECT_EQ(gMapperState.dither, 1);
    PaletteBlock block{};
    mapper_->FillPalette(&block);
    EXPECT_EQ(block.count, c.count);
  }
}

}  // namespace
