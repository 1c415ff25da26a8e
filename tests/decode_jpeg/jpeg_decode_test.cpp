// DecodeJpeg: the option mapping seen in the store's form, comment text,
// failing files, abandoning a decode through input, pixel smoothing, and
// full-colour rows against the library's own decode.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include <jpeglib.h>

#include "decode/decode.h"
#include "jpeg_fixtures.h"
#include "platform/windows.h"

namespace {

// Only the entries in use are looked at, so leftovers past count do not matter; an empty palette
// counts as grey.
bool PaletteIsGrey(const PaletteBlock& p) {
  for (int i = 0; i < p.count; ++i)
    if (p.entries[i].red != p.entries[i].green || p.entries[i].green != p.entries[i].blue) return false;
  return true;
}

// The five settings and the file kind go in; bytes per pixel, palette count and greyness are what
// the store must show afterwards.
struct OptionCase {
  const char* name;
  // Asking for a GIF copy overrides maximize: the one-pass copy expects 252 colours with maximize
  // at 0, where the same settings without a copy expect 216.
  int paletteDisplay, maximize, useGrey, twoPass, writeGif;
  JpegKind kind;
  // Three bytes per pixel mean full-colour rows, for which the store is still expected to carry a
  // palette of 256 greys.
  int bytesPerPixel, colours;
  bool grey;
};

// One-pass counts follow the library's per-component levels: 256 colours in
// RGB is 7 x 6 x 6 = 252, 236 is 6 x 6 x 6 = 216; CMYK 256 is 4^4, 236 is
// 4 x 4 x 4 x 3 = 192. Two-pass median cut reaches the full count on these ramps.
const OptionCase kOptionCases[] = {
    {"TrueColourFullColour", 0, 1, 0, 1, 0, JpegKind::YCbCr, 3, 256, true},
    {"TrueColourFullColourOnePassSetting", 0, 1, 0, 0, 0, JpegKind::YCbCr, 3, 256, true},
    {"TrueColourGifCopyTwoPass", 0, 1, 0, 1, 1, JpegKind::YCbCr, 1, 256, false},
    {"TrueColourGifCopyOnePass", 0, 1, 0, 0, 1, JpegKind::YCbCr, 1, 252, false},
    {"TrueColourGreySetting", 0, 1, 1, 1, 0, JpegKind::YCbCr, 1, 256, true},
    {"TrueColourGreySetting236", 0, 0, 1, 1, 0, JpegKind::YCbCr, 1, 236, true},
    {"TrueColourNotMaximizedTwoPass", 0, 0, 0, 1, 0, JpegKind::YCbCr, 1, 236, false},
    {"TrueColourNotMaximizedOnePass", 0, 0, 0, 0, 0, JpegKind::YCbCr, 1, 216, false},
    {"TrueColourNotMaximizedGifCopy", 0, 0, 0, 0, 1, JpegKind::YCbCr, 1, 252, false},
    {"PaletteMaximizedTwoPass", 1, 1, 0, 1, 0, JpegKind::YCbCr, 1, 256, false},
    {"PaletteMaximizedOnePass", 1, 1, 0, 0, 0, JpegKind::YCbCr, 1, 252, false},
    {"PaletteNotMaximizedTwoPass", 1, 0, 0, 1, 0, JpegKind::YCbCr, 1, 236, false},
    {"PaletteNotMaximizedGifCopy", 1, 0, 0, 1, 1, JpegKind::YCbCr, 1, 256, false},
    {"PaletteGreySetting", 1, 1, 1, 0, 0, JpegKind::YCbCr, 1, 256, true},
    {"GreyFileTrueColour", 0, 1, 0, 1, 0, JpegKind::Grey, 1, 256, true},
    {"GreyFileNotMaximized", 0, 0, 0, 1, 0, JpegKind::Grey, 1, 236, true},
    {"GreyFilePalette", 1, 0, 0, 0, 0, JpegKind::Grey, 1, 236, true},
    {"GreyFileGifCopy", 0, 0, 0, 1, 1, JpegKind::Grey, 1, 256, true},
    {"CmykTrueColourTwoPassSetting", 0, 1, 0, 1, 0, JpegKind::Cmyk, 1, 256, false},
    {"CmykNotMaximized", 0, 0, 0, 0, 0, JpegKind::Cmyk, 1, 192, false},
    {"CmykPaletteGifCopy", 1, 0, 0, 1, 1, JpegKind::Cmyk, 1, 256, false},
    // Two passes only for YCbCr files: an RGB-coded file is mapped in one.
    {"RgbFilePaletteTwoPassSetting", 1, 1, 0, 1, 0, JpegKind::Rgb, 1, 252, false},
    {"RgbFileTrueColour", 0, 1, 0, 1, 0, JpegKind::Rgb, 3, 256, true},
};

// JpegTest is a plain fixture, so the parameter comes in through WithParamInterface instead of
// TestWithParam.
class JpegOptionTest : public JpegTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(JpegOptionTest, StoreFormFollowsSettings) {
  const OptionCase& c = GetParam();
  JpegRecipe recipe;
  recipe.kind = c.kind;
  const std::string path = root + "/PICTURE.JPG";
  WriteBytes(path, MakeJpeg(recipe));
  Settings s = TrueColourSettings();
  s.PaletteDisplay = static_cast<int16_t>(c.paletteDisplay);
  s.JPEGMaximizeColors = static_cast<int16_t>(c.maximize);
  s.JPEGUseGreyScale = static_cast<int16_t>(c.useGrey);
  s.JPEGTwoPass = static_cast<int16_t>(c.twoPass);
  s.JPEGWriteGIF = static_cast<int16_t>(c.writeGif);

  ASSERT_EQ(Decode(path, s), 1);
  // 80 x 60 is the size a default recipe makes, and the store keeps it without sub-sampling.
  EXPECT_EQ(store->width, 80);
  EXPECT_EQ(store->height, 60);
  EXPECT_EQ(store->BytesPerPixel(), c.bytesPerPixel);
  EXPECT_EQ(store->palette.count, c.colours);
  EXPECT_EQ(PaletteIsGrey(store->palette), c.grey);
  // This checks both directions: a copy must appear when it is asked for and must not appear
  // otherwise.
  EXPECT_EQ(std::filesystem::exists(root + "/PICTURE.GIF"), c.writeGif != 0);
}

INSTANTIATE_TEST_SUITE_P(Mapping, JpegOptionTest, ::testing::ValuesIn(kOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JpegTest, FullColourRowsHoldTheFileColours) {
  const std::string path = root + "/A.JPG";
  WriteBytes(path, MakeJpeg(JpegRecipe{}));
  ASSERT_EQ(Decode(path, TrueColourSettings()), 1);
  // The pixel offsets below step by three bytes, so the test stops here if the rows hold indices.
  ASSERT_EQ(store->BytesPerPixel(), 3);
  // Stored blue, green, red; JPEG at quality 90 stays within a few steps.
  for (int y : {0, 30, 59})
    for (int x : {5, 40, 75}) {
      // rgb is the colour the fixture was drawn with, in red, green, blue order. The stored bytes
      // run the other way, so px[2] is held against rgb[0].
      uint8_t rgb[3];
      FixturePixel(x, y, rgb);
      const uint8_t* px = store->rows[y] + 3 * x;
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_NEAR(px[2], rgb[0], 12);
      EXPECT_NEAR(px[1], rgb[1], 12);
      EXPECT_NEAR(px[0], rgb[2], 12);
    }
}

// The library's own red, green, blue rows of a JPEG file in memory.
std::vector<std::vector<uint8_t>> LibraryRows(const std::vector<uint8_t>& file) {
  // The error manager is installed before jpeg_create_decompress, which can already report errors
  // through it. The standard one exits the process on a fatal error, so this helper is for valid
  // files only.
  jpeg_decompress_struct d{};
  jpeg_error_mgr errors;
  d.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&d);
  // The library reads straight from the vector, which must stay alive and unchanged until decoding
  // ends.
  jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d, TRUE);
  // jpeg_read_header sets the default output colours, so the choice of RGB must come after it and
  // before jpeg_start_decompress, which fixes the output form.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  std::vector<std::vector<uint8_t>> rows;
  // jpeg_read_scanlines advances output_scanline, so the loop needs no counter of its own.
  while (d.output_scanline < d.output_height) {
    // output_width is valid only once decompression has started. Each row gets its own buffer, so
    // the pointer is taken afresh for each call.
    rows.emplace_back(static_cast<size_t>(d.output_width) * 3);
    JSAMPROW row = rows.back().data();
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return rows;
}

// Stored row y holds source row y x SubSample, every SubSample-th pixel, as
// blue, green, red; 2100 pixels make a row over 6,000 bytes, so half size.
TEST_F(JpegTest, FullColourRowsAreTheLibraryPixelsBlueGreenRed) {
  // The first size is kept whole. The second needs 2100 x 3 = 6,300 bytes a row, so it is halved
  // to 1,050 pixels and 10 rows.
  for (const auto& [width, height, subSample] : {std::tuple{80, 60, 1}, std::tuple{2100, 20, 2}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    const std::string path = root + "/A.JPG";
    JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    const std::vector<uint8_t> file = MakeJpeg(recipe);
    WriteBytes(path, file);
    ASSERT_EQ(Decode(path, TrueColourSettings()), 1);
    ASSERT_EQ(store->BytesPerPixel(), 3);
    ASSERT_EQ(store->SubSample, subSample);
    ASSERT_EQ(store->width, width / subSample);
    const std::vector<std::vector<uint8_t>> source = LibraryRows(file);
    for (int y = 0; y < store->height; ++y) {
      std::vector<uint8_t> expected;
      for (int x = 0; x < store->width; ++x) {
        // With SubSample 2, stored pixel 3 of row 5 comes from source row 10, pixel 6, which
        // starts at byte 18.
        const uint8_t* rgb = &source[static_cast<size_t>(y * subSample)][static_cast<size_t>(x * subSample) * 3];
        expected.insert(expected.end(), {rgb[2], rgb[1], rgb[0]});
      }
      const uint8_t* row = store->rows[y];
      // No tolerance here: both sides decode the same file, so the loss from compression is the
      // same. Other DCT or upsampling choices than the library's defaults could already shift a
      // value.
      ASSERT_EQ(std::vector<uint8_t>(row, row + store->width * 3), expected) << "stored row " << y;
    }
  }
}

TEST_F(JpegTest, CmykWithGreySettingIsRefusedByTheLibrary) {
  // The library has no CMYK-to-grey conversion: a fatal error before output start.
  JpegRecipe recipe;
  // The grey setting works for YCbCr files; the four-component file is what makes the request
  // impossible.
  recipe.kind = JpegKind::Cmyk;
  const std::string path = root + "/C.JPG";
  WriteBytes(path, MakeJpeg(recipe));
  Settings s = TrueColourSettings();
  s.JPEGUseGreyScale = 1;
  EXPECT_EQ(Decode(path, s), 0);
  // A width of 64 and two colours are the placeholder's, so the failed decode left no part of a
  // new picture.
  EXPECT_EQ(store->width, 64);
  EXPECT_EQ(store->palette.count, 2);
}

TEST_F(JpegTest, CommentMarkersBecomeCommentLines) {
  // The second marker starts with a line feed because the end of a marker adds no line break. If
  // it did, an empty line would stand between "one" and "two". The zero-byte case passes its
  // length, as the literal would otherwise end at the zero.
  struct Case {
    const char* name;
    std::vector<std::string> comments;
    std::vector<std::string> lines;
  } cases[] = {
      {"LineFeedSplits", {"ab\ncd"}, {"ab", "cd"}},
      {"ZeroBytesSkipped", {std::string("a\0b", 3)}, {"ab"}},
      {"MarkersInFileOrder", {"one", "\ntwo"}, {"one", "two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store->AddCommentChar(0);
    JpegRecipe recipe;
    recipe.comments = c.comments;
    const std::string path = root + "/COMMENT.JPG";
    WriteBytes(path, MakeJpeg(recipe));
    ASSERT_EQ(Decode(path, TrueColourSettings()), 1);
    for (size_t n = 0; n < c.lines.size(); ++n) EXPECT_STREQ(store->CommentLine(static_cast<int>(n)), c.lines[n].c_str());
    // The line after the last must be empty, so neither extra text nor text of an earlier case may
    // follow.
    EXPECT_STREQ(store->CommentLine(static_cast<int>(c.lines.size())), "");
  }
}

TEST_F(JpegTest, CommentCutByTheFileEndKeepsOnlyItsBytes) {
  JpegRecipe recipe;
  recipe.comments = {"hello world"};
  std::vector<uint8_t> bytes = MakeJpeg(recipe);
  const std::string text = "hello";
  auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
  ASSERT_NE(at, bytes.end());
  // The cut falls right after "hello", while the marker's length still announces all 11
  // characters. The reader must keep the five that exist and add nothing for the rest.
  bytes.erase(at + 5, bytes.end());
  const std::string path = root + "/CUT.JPG";
  WriteBytes(path, bytes);
  store->AddCommentChar(0);
  // No image follows the cut, so the decode fails and the placeholder stays, yet the comment read
  // so far is kept.
  EXPECT_EQ(Decode(path, TrueColourSettings()), 0);
  EXPECT_STREQ(store->CommentLine(0), "hello");
  EXPECT_EQ(store->width, 64);
}

TEST_F(JpegTest, BrokenFiles) {
  const std::vector<uint8_t> good = MakeJpeg(JpegRecipe{});
  // Looks for the marker FF C0, the baseline frame header. Zero can stand for "not found" because
  // a JPEG starts with FF D8 at offset 0.
  size_t sof = 0;
  for (size_t i = 0; i + 1 < good.size(); ++i)
    if (good[i] == 0xFF && good[i + 1] == 0xC0) { sof = i; break; }
  ASSERT_GT(sof, 0u);
  std::vector<uint8_t> badPrecision = good;
  // Two marker bytes and two length bytes come before the precision, hence the offset of 4.
  badPrecision[sof + 4] = 7;  // sample precision 7 bits: not a JPEG process
  // The header cut keeps six bytes of the frame header, ending halfway through the height, so
  // there is no size to decode to. The image data cut loses the last third of the file but still
  // succeeds at full width, because the library fills in missing data with only a warning.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
    int width;  // 64: the placeholder stayed
  } cases[] = {
      {"OnlyStartOfImage", {0xFF, 0xD8}, 0, 64},
      {"CutInsideHeader", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(sof) + 6), 0, 64},
      {"CorruptPrecision", badPrecision, 0, 64},
      {"CutInsideImageData", std::vector<uint8_t>(good.begin(), good.end() - static_cast<long>(good.size() / 3)), 1, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = root + "/BROKEN.JPG";
    WriteBytes(path, c.bytes);
    EXPECT_EQ(Decode(path, TrueColourSettings()), c.result);
    EXPECT_EQ(store->width, c.width);
  }
}

TEST_F(JpegTest, ReadsFromTheStreamPosition) {
  // The 128 filler bytes are no JPEG data, so a decoder that went back to the start of the file
  // would fail on them.
  std::vector<uint8_t> bytes(128, 'x');
  const std::vector<uint8_t> jpeg = MakeJpeg(JpegRecipe{});
  bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
  const std::string path = root + "/MAC.JPG";
  WriteBytes(path, bytes);
  // DecodeJpeg is called directly here, so the test sets up the placeholder itself; a width of 80
  // at the end then proves that a new picture replaced it.
  MakePlaceholderPicture(store);
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  fseek(file, 128, SEEK_SET);
  const Settings s = TrueColourSettings();
  EXPECT_EQ(DecodeJpeg(file, store, nullptr, &s, path.c_str()), 1);
  fclose(file);
  EXPECT_EQ(store->width, 80);
}

TEST_F(JpegTest, PixelSmoothingChangesNothing) {
  // Both ways of mapping colours are tried, one pass and two.
  for (int twoPass : {0, 1}) {
    SCOPED_TRACE(twoPass);
    const std::string path = root + "/S.JPG";
    WriteBytes(path, MakeJpeg(JpegRecipe{}));
    Settings s = TrueColourSettings();
    // Colour-mapped rows have one byte per pixel, so copying width bytes takes the whole row.
    s.PaletteDisplay = 1;
    s.JPEGTwoPass = static_cast<int16_t>(twoPass);
    ASSERT_EQ(Decode(path, s), 1);
    std::vector<uint8_t> before;
    // The second decode reuses the store, so rows and palette are copied out first.
    for (int y = 0; y < store->height; ++y) before.insert(before.end(), store->rows[y], store->rows[y] + store->width);
    const PaletteBlock paletteBefore = store->palette;
    s.JPEGPixelSmoothing = 1;
    ASSERT_EQ(Decode(path, s), 1);
    std::vector<uint8_t> after;
    for (int y = 0; y < store->height; ++y) after.insert(after.end(), store->rows[y], store->rows[y] + store->width);
    EXPECT_EQ(before, after);
    // The whole palette block is compared, including its count and any entries beyond it.
    EXPECT_EQ(memcmp(&paletteBefore, &store->palette, sizeof paletteBefore), 0);
  }
}

// A key press taken by the n-th poll ends the saver: the n - 1 messages posted
// before it are consumed by the earlier polls without effect.
TEST_F(JpegTest, InputAbandonsTheDecodeAtEveryPoll) {
  JpegRecipe recipe;
  recipe.width = 200;
  recipe.height = 160;
  // A progressive file is read to its end before the first row comes out, and two-pass mapping
  // goes over the rows again. The key can therefore arrive while reading, while mapping or while
  // rows are delivered.
  recipe.progressive = true;
  const std::string path = root + "/BIG.JPG";
  WriteBytes(path, MakeJpeg(recipe));
  for (int twoPass : {0, 1})
    for (int before : {0, 1, 3, 10, 25, 60}) {
      SCOPED_TRACE(testing::Message() << "two-pass " << twoPass << ", polls before " << before);
      // With 3 messages ahead, three polls take them and the fourth meets the key. The highest
      // count must stay below the number of polls in a whole decode, or the key would come too
      // late.
      for (int i = 0; i < before; ++i) PostMessage(nullptr, WM_USER, 0, 0);
      PostMessage(nullptr, WM_KEYDOWN, 'A', 0);
      Settings s = TrueColourSettings();
      s.PaletteDisplay = 1;
      s.JPEGTwoPass = static_cast<int16_t>(twoPass);
      EXPECT_EQ(Decode(path, s), 0);
      MSG msg;
      // Empties the queue, so that no leftover message shifts the stopping point of the next round
      // or ends the last decode, which must see no input.
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      }
    }
  // With no input the same file decodes to its end.
  EXPECT_EQ(Decode(path, TrueColourSettings()), 1);
  // The full width shows that the zeros above came from the key and not from a file that cannot be
  // decoded.
  EXPECT_EQ(store->width, 200);
}

}  // namespace
