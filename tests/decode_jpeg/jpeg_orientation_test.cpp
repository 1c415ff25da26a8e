// EXIF orientation: a JPEG whose APP1 Exif segment says how it is stored is
// shown upright, then turned by Rotate. The expected screen is built here from
// the stored rows with the EXIF and Rotate definitions written out position by
// position, and compared pixel for pixel with what the layout fetches.
#include <algorithm>
#include <cstring>

#include "decode/jpeg/exif_segment.h"
#include "jpeg_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A position (column x, row y) in a picture of width w and height h.
struct Pos {
  int x, y;
};

// Where upright pixel (x, y) lies in the stored picture, by the EXIF text:
// which side of the upright picture the stored 0th row and 0th column show.
// w, h: upright size.
Pos StoredOf(int orientation, Pos p, int w, int h) {
  switch (orientation) {
    case 2: return {w - 1 - p.x, p.y};          // row 0 top, column 0 right
    case 3: return {w - 1 - p.x, h - 1 - p.y};  // row 0 bottom, column 0 right
    case 4: return {p.x, h - 1 - p.y};          // row 0 bottom, column 0 left
    case 5: return {p.y, p.x};                  // row 0 left, column 0 top
    case 6: return {p.y, w - 1 - p.x};          // row 0 right, column 0 top
    case 7: return {h - 1 - p.y, w - 1 - p.x};  // row 0 right, column 0 bottom
    case 8: return {h - 1 - p.y, p.x};          // row 0 left, column 0 bottom
    default: return p;
  }
}

// Where shown pixel (x, y) lies in the picture it turns, by the Rotate table.
// w, h: size of the picture before the turn.
Pos SourceOf(int rotate, Pos p, int w, int h) {
  switch (rotate) {
    case 1: return {p.y, p.x};                  // transposed, top-left to bottom-right
    case 2: return {w - 1 - p.x, p.y};          // mirrored left-right
    case 3: return {p.y, h - 1 - p.x};          // a quarter turn clockwise
    case 4: return {p.x, h - 1 - p.y};          // flipped top-bottom
    case 5: return {w - 1 - p.y, p.x};          // a quarter turn anticlockwise
    case 6: return {w - 1 - p.x, h - 1 - p.y};  // half turn
    case 7: return {w - 1 - p.y, h - 1 - p.x};  // transposed, top-right to bottom-left
    default: return p;
  }
}

bool Swaps(int orientation) { return orientation >= 5; }

class Orientation : public JpegTest {
 protected:
  // 24 x 16 stored, so every turn is seen (the store keeps at least 16 x 16).
  int Decode(const Bytes& app1, int16_t autoOrient) {
    JpegRecipe recipe;
    recipe.width = 24;
    recipe.height = 16;
    recipe.app1 = app1;
    const std::string path = root + "/photo.jpg";
    WriteBytes(path, MakeJpeg(recipe));
    Settings s = TrueColourSettings();
    s.AutoOrient = autoOrient;
    return JpegTest::Decode(path, s);
  }

  // The screen the layout gives for Rotate as the show composes it, own size.
  std::vector<Bytes> Shown(int16_t rotate) {
    store->Layout(100, 100, 96, 96, ComposeRotate(store->UprightTurn, rotate), 1, 0, 0);
    RECT r;
    store->OutputRect(&r);
    std::vector<Bytes> rows;
    for (int y = r.top; y <= r.bottom; ++y) {
      Bytes row(static_cast<size_t>(r.right - r.left + 1) * 3);
      store->GetRow(static_cast<int16_t>(r.left), static_cast<int16_t>(y), row.data(),
                    static_cast<int16_t>(r.right - r.left + 1));
      rows.push_back(row);
    }
    return rows;
  }

  // The stored picture read as upright by orientation, then turned by rotate.
  std::vector<Bytes> Expected(int orientation, int rotate) {
    const int sw = store->width, sh = store->height;
    const int uw = Swaps(orientation) ? sh : sw, uh = Swaps(orientation) ? sw : sh;
    const int ow = (rotate & 1) ? uh : uw, oh = (rotate & 1) ? uw : uh;
    std::vector<Bytes> rows(oh, Bytes(static_cast<size_t>(ow) * 3));
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x) {
        const Pos s = StoredOf(orientation, SourceOf(rotate, {x, y}, uw, uh), uw, uh);
        std::memcpy(&rows[y][x * 3], store->rows[s.y] + s.x * 3, 3);
      }
    return rows;
  }
};

TEST_F(Orientation, EachExifValueUnderSeveralRotates) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (bool bigEndian : {false, true}) {
      ASSERT_EQ(Decode(ExifSegment(orientation, bigEndian), 1), 1);
      ASSERT_EQ(store->width, 24);
      for (int16_t rotate : {0, 1, 3, 6, 7}) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation << (bigEndian ? " MM" : " II")
                                        << ", Rotate " << rotate);
        EXPECT_EQ(Shown(rotate), Expected(orientation, rotate));
      }
    }
  }
}

TEST_F(Orientation, AutoOrientOffShowsTheFileAsStored) {
  ASSERT_EQ(Decode(ExifSegment(6), 0), 1);
  EXPECT_EQ(store->UprightTurn, 0);
  for (int16_t rotate : {0, 3}) EXPECT_EQ(Shown(rotate), Expected(1, rotate));
}

// Whatever is wrong with the segment, the picture decodes and shows as stored.
TEST_F(Orientation, BrokenSegmentsAreIgnored) {
  const Bytes good = ExifSegment(6);
  auto with = [&](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* name;
    Bytes app1;
  } cases[] = {
      {"cut inside the entry", Bytes(good.begin(), good.begin() + 20)},
      {"cut inside the TIFF header", Bytes(good.begin(), good.begin() + 9)},
      {"header alone", Bytes(good.begin(), good.begin() + 6)},
      {"not Exif", with(0, 'X')},
      {"unknown byte order", with(6, 'Q')},
      {"IFD past the end", with(10, 200)},
      {"another tag", with(16, 0x13)},
      {"value 9", with(24, 9)},
      {"value 0", with(24, 0)},
      {"ASCII, not SHORT", with(18, 2)},
      {"two values", with(20, 2)},
      {"no entries", with(14, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Decode(c.app1, 1), 1);
    EXPECT_EQ(store->UprightTurn, 0);
    EXPECT_EQ(store->width, 24);
    EXPECT_EQ(Shown(3), Expected(1, 3));
  }
}

// The composition is a group product: each upright value permutes the eight
// Rotate values, upright 0 changes nothing, and order matters.
TEST(ComposeRotate, FormsTheGroupOfTurns) {
  for (int16_t upright = 0; upright < 8; ++upright) {
    std::vector<bool> seen(8, false);
    for (int16_t rotate = 0; rotate < 8; ++rotate) {
      const int16_t r = ComposeRotate(upright, rotate);
      ASSERT_TRUE(r >= 0 && r < 8);
      seen[r] = true;
      if (upright == 0) {
        EXPECT_EQ(r, rotate);
      }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 8);
  }
  EXPECT_EQ(ComposeRotate(3, 5), 0);  // a quarter turn each way
  EXPECT_EQ(ComposeRotate(3, 3), 6);  // two quarter turns clockwise
  EXPECT_EQ(ComposeRotate(1, 2), 3);  // transposed, then mirrored: a quarter turn clockwise
  EXPECT_EQ(ComposeRotate(2, 1), 5);  // mirrored, then transposed: a quarter turn anticlockwise
}

}  // namespace
