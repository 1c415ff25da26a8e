// The GIF copy: exact byte layout of small copies, the LZW code stream (clear
// first, pending and end last, one clear per full table), giflib and our own
// reader decoding the copy back, and where the copy lands.
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>

#include <gif_lib.h>

#include "decode/decode.h"
#include "decode/gif/writer.h"
#include "jpeg_fixtures.h"
#include "platform/dos.h"

namespace {

// Writes a whole copy of an indexed picture through the writer's four steps.
std::vector<uint8_t> WriteCopy(int width, int height, int colours, const std::vector<uint8_t>& pixels,
                               bool grey = false) {
  // Static, so the dictionary's slots outlive the call, and nothing here clears them before the
  // next copy is written.
  static uint32_t slots[kGifDictionarySlots];
  std::vector<uint8_t> maps[3] = {std::vector<uint8_t>(256), std::vector<uint8_t>(256), std::vector<uint8_t>(256)};
  // Each channel gets its own ramp, so swapped or repeated channels show up in the bytes: index 1
  // becomes 8, 5, 254. The values wrap at 256, and map entries from `colours` up stay zero.
  for (int i = 0; i < colours; ++i) {
    maps[0][i] = static_cast<uint8_t>(i * 7 + 1);
    maps[1][i] = static_cast<uint8_t>(i * 3 + 2);
    maps[2][i] = static_cast<uint8_t>(255 - i);
  }
  const uint8_t* colourMap[3] = {maps[0].data(), maps[1].data(), maps[2].data()};
  FILE* file = tmpfile();
  GifWriter writer;
  GifWriterStart(&writer, file, width, height, GifDictionary{slots});
  EXPECT_TRUE(GifWriterColourMap(&writer, colours, colourMap, grey));
  std::vector<const uint8_t*> rows;
  // The row pointers lead straight into `pixels`, which must hold width * height bytes.
  for (int y = 0; y < height; ++y) rows.push_back(pixels.data() + static_cast<size_t>(y) * width);
  EXPECT_TRUE(GifWriterRows(&writer, rows.data(), height));
  EXPECT_TRUE(GifWriterEnd(&writer));
  // The stream stands at the end of the copy after the last write, so its position is the length.
  // The rewind is also what C requires between writing and reading the same stream.
  std::vector<uint8_t> bytes(static_cast<size_t>(ftell(file)));
  rewind(file);
  EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  fclose(file);
  return bytes;
}

// Codes are packed low bit first. The first data byte takes 4, 0 and the low two bits of 6, binary
// 10 000 100; the second takes the top bit of 6, then 0 and the four-bit 5, binary 0101 000 1.
TEST(GifWriter, TwoColourFourPixelsByteForByte) {
  // Codes clear 4, 0, 6 (= 0 0), 0 at 3 bits, then end 5 at 4 bits, since the
  // next free code 8 outgrew 3 bits: bits 100 000 011 000 1010 -> 0x84 0x51.
  const std::vector<uint8_t> expected = {
      'G', 'I', 'F', '8', '7', 'a', 4, 0, 1, 0, 0x80, 0, 0,  // header, screen
      1, 2, 255, 8, 5, 254,                                  // colour table
      0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0,                       // image descriptor
      2, 2, 0x84, 0x51, 0, 0x3B};
  EXPECT_EQ(WriteCopy(4, 1, 2, {0, 0, 0, 0}), expected);
}

// giflib's decoder gives back the pixels and colours handed in.
std::vector<uint8_t> GiflibPixels(const std::string& path, std::vector<GifColorType>* colours, int* width) {
  // On any failure the result is empty and `colours` and `width` stay as the caller set them, so a
  // comparison with real pixels fails without a separate error path.
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return {};
  std::vector<uint8_t> pixels;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap) {
    const SavedImage& image = gif->SavedImages[0];
    *width = image.ImageDesc.Width;
    // The raster and colour table belong to giflib and go away with DGifCloseFile, so both are
    // copied out first.
    pixels.assign(image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
    colours->assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
  }
  DGifCloseFile(gif, &error);
  return pixels;
}

// mkstemp fills in the X's and creates the file. Its descriptor is closed at once because
// WriteBytes opens the file again by name; the caller removes the file.
std::string TempGif(const std::vector<uint8_t>& bytes) {
  char name[] = "/tmp/pivora-gif-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  WriteBytes(name, bytes);
  return name;
}

// The low three bits of `packed` give the table size as 2 << n: five colours need 8 entries, so
// 0xA2 ends in 2. `minCodeSize` is the bit count of an index, except that GIF allows no less than
// 2, which is why two colours also have 2.
struct LayoutCase {
  const char* name;
  int colours;
  uint8_t packed;
  int tableEntries, minCodeSize;
};
const LayoutCase kLayoutCases[] = {
    {"TwoColours", 2, 0x80, 2, 2},
    {"FiveColours", 5, 0xA2, 8, 3},
    {"TwoHundredThirtySixColours", 236, 0xF7, 256, 8},
    {"FullTable", 256, 0xF7, 256, 8},
};

class GifLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GifLayoutTest, HeaderTableAndCodeStream) {
  const LayoutCase& c = GetParam();
  const int width = 37, height = 23;
  std::vector<uint8_t> pixels(width * height);
  // The modulus keeps each index below the colour count, so no pixel refers to a padding entry of
  // the table.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * i / 7) % c.colours);
  const std::vector<uint8_t> f = WriteCopy(width, height, c.colours, pixels);
  // 13 bytes of header and screen, three per table entry, ten of image descriptor and one of code
  // size. The assertion guards the fixed offsets read below.
  ASSERT_GT(f.size(), 13u + 3 * c.tableEntries + 11);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "GIF87a");
  EXPECT_EQ(f[6] | f[7] << 8, width);
  EXPECT_EQ(f[8] | f[9] << 8, height);
  EXPECT_EQ(f[10], c.packed);
  EXPECT_EQ(f[11], 0);
  EXPECT_EQ(f[12], 0);
  // Entries past the last colour pad the table to a power of two and must be black; a full table
  // has none, and the loop does not run.
  for (int i = c.colours; i < c.tableEntries; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f[13 + 3 * i + k], 0) << "entry " << i;
  EXPECT_EQ(f[13 + 3 * (c.colours - 1)], static_cast<uint8_t>((c.colours - 1) * 7 + 1));
  const size_t image = 13 + 3 * static_cast<size_t>(c.tableEntries);
  EXPECT_EQ(f[image], 0x2C);
  EXPECT_EQ(f[image + 9], 0);
  EXPECT_EQ(f[image + 10], c.minCodeSize);
  EXPECT_EQ(f[f.size() - 2], 0);
  EXPECT_EQ(f[f.size() - 1], 0x3B);
  // Every sub-block but the last holds 255 bytes.
  size_t at = image + 11;
  // `at` stands on a length byte and at + n + 1 on the next one; a zero there marks the current
  // block as the last, which may be short. The walk has to stop on the terminator just before the
  // trailer, which rules out stray bytes between them.
  while (f[at] != 0) {
    const size_t n = f[at];
    if (f[at + n + 1] != 0) {
      EXPECT_EQ(n, 255u);
    }
    at += n + 1;
  }
  EXPECT_EQ(at, f.size() - 2);

  int m = 0;
  const std::vector<uint8_t> lzw = GifImageData(f, &m);
  const GifCodes codes = ReadGifCodes(lzw, m);
  // The shortest sound stream is a clear, one pixel code and an end.
  ASSERT_GE(codes.codes.size(), 3u);
  EXPECT_EQ(codes.codes.front(), 1 << m);
  EXPECT_EQ(codes.codes.back(), (1 << m) + 1);
  // The pending code before the end code: giflib must get the last pixels right.
  const std::string name = TempGif(f);
  std::vector<GifColorType> colours;
  int decodedWidth = 0;
  EXPECT_EQ(GiflibPixels(name, &colours, &decodedWidth), pixels);
  std::remove(name.c_str());
}

INSTANTIATE_TEST_SUITE_P(Layout, GifLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// WriteCopy still passes three different maps, so equal components prove that only the first was
// used: entry 2 must be 15, 15, 15, not 15, 8, 253.
TEST(GifWriter, GreyTableRepeatsComponentZero) {
  const std::vector<uint8_t> f = WriteCopy(2, 2, 3, {0, 1, 2, 1}, true);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f[13 + 3 * i], static_cast<uint8_t>(i * 7 + 1));
    EXPECT_EQ(f[14 + 3 * i], f[13 + 3 * i]);
    EXPECT_EQ(f[15 + 3 * i], f[13 + 3 * i]);
  }
}

// Noise gives LZW few repeats, so 204,800 pixels fill the table several times. With 8-bit indices
// a table starts at 258 and takes 3,838 new entries to reach 4096. The clear code is 256, expected
// once at the start and once after each fill.
TEST(GifWriter, LargePictureClearsOncePerFullTable) {
  const int width = 512, height = 400;
  std::vector<uint8_t> pixels(width * height);
  uint32_t r = 12345;
  for (uint8_t& p : pixels) {
    r = r * 1103515245u + 12345u;
    // The top byte is used because the low bits of such a generator repeat after short periods.
    p = static_cast<uint8_t>(r >> 24);
  }
  const std::vector<uint8_t> f = WriteCopy(width, height, 256, pixels);
  int m = 0;
  const std::vector<uint8_t> lzw = GifImageData(f, &m);
  const GifCodes codes = ReadGifCodes(lzw, m);
  EXPECT_GE(codes.fills, 3);
  EXPECT_TRUE(codes.clearsSound);
  int clears = 0;
  for (int code : codes.codes) clears += code == 256;
  EXPECT_EQ(clears, 1 + codes.fills);

  const std::string name = TempGif(f);
  std::vector<GifColorType> colours;
  int decodedWidth = 0;
  EXPECT_EQ(GiflibPixels(name, &colours, &decodedWidth), pixels);
  EXPECT_EQ(decodedWidth, width);
  std::remove(name.c_str());
}

class GifCopyTest : public JpegTest {
 protected:
  // Decodes a colour-mapped copy and keeps the store's indices and palette.
  void DecodeWithCopy(const std::string& jpegPath, std::vector<uint8_t>* indices, PaletteBlock* palette) {
    // The copy can be compared byte for byte with the store only if the store holds one index per
    // pixel at full size, which the assertions establish. The indices are kept apart because the
    // caller then decodes the GIF into the same store.
    Settings s = TrueColourSettings();
    s.JPEGWriteGIF = 1;
    ASSERT_EQ(Decode(jpegPath, s), 1);
    ASSERT_EQ(store->BytesPerPixel(), 1);
    ASSERT_EQ(store->SubSample, 1);
    indices->clear();
    for (int y = 0; y < store->height; ++y)
      indices->insert(indices->end(), store->rows[y], store->rows[y] + store->width);
    *palette = store->palette;
  }
};

// The second round overwrites the picture of the first under the same name, so its copy must
// replace the colour one as well.
TEST_F(GifCopyTest, GiflibAndOurReaderDecodeTheCopy) {
  for (JpegKind kind : {JpegKind::YCbCr, JpegKind::Grey}) {
    SCOPED_TRACE(kind == JpegKind::Grey ? "grey" : "colour");
    JpegRecipe recipe;
    recipe.width = 123;
    recipe.height = 45;
    recipe.kind = kind;
    const std::string path = root + "/PICTURE.JPG";
    WriteBytes(path, MakeJpeg(recipe));
    std::vector<uint8_t> indices;
    PaletteBlock palette;
    DecodeWithCopy(path, &indices, &palette);

    std::vector<GifColorType> colours;
    int width = 0;
    EXPECT_EQ(GiflibPixels(root + "/PICTURE.GIF", &colours, &width), indices);
    // A GIF table is rounded up to a power of two, so it may be longer than the palette; only the
    // palette's own entries are compared.
    ASSERT_GE(colours.size(), palette.count);
    for (int i = 0; i < palette.count; ++i) {
      EXPECT_EQ(colours[i].Red, palette.entries[i].red);
      EXPECT_EQ(colours[i].Green, palette.entries[i].green);
      EXPECT_EQ(colours[i].Blue, palette.entries[i].blue);
    }

    FILE* file = fopen((root + "/PICTURE.GIF").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    DecodeGif(file, store, nullptr);
    fclose(file);
    std::vector<uint8_t> ours;
    for (int y = 0; y < store->height; ++y) ours.insert(ours.end(), store->rows[y], store->rows[y] + store->width);
    EXPECT_EQ(ours, indices);
    EXPECT_EQ(memcmp(store->palette.entries, palette.entries, palette.count * sizeof(PaletteEntry)), 0);
  }
}

// The bare name is absent from the current directory, which is also first in PATH, so the picture
// is found through the second entry. A copy placed by the current directory would land in
// `elsewhere`.
TEST_F(GifCopyTest, CopyLandsBesideTheFileFoundAlongPath) {
  const std::string pictures = root + "/pictures", elsewhere = root + "/elsewhere";
  std::filesystem::create_directories(pictures);
  std::filesystem::create_directories(elsewhere);
  WriteBytes(pictures + "/PICTURE.JPG", MakeJpeg(JpegRecipe{}));
  const char* oldPath = getenv("PATH");
  // Copied into a string because the setenv below may invalidate the pointer from getenv.
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (elsewhere + ":" + pictures).c_str(), 1);
  ResetDrives();
  ASSERT_TRUE(ChangeDirectory(elsewhere.c_str()));
  Settings s = TrueColourSettings();
  s.JPEGWriteGIF = 1;
  EXPECT_EQ(DecodePicture("PICTURE.JPG", store, nullptr, &s), 1);
  setenv("PATH", savedPath.c_str(), 1);
  ResetDrives();
  EXPECT_TRUE(std::filesystem::exists(pictures + "/PICTURE.GIF"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "/PICTURE.GIF"));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pictures)) files += entry.is_regular_file();
  EXPECT_EQ(files, 2);  // the picture and its copy, no temporary left
}

// The key press is queued behind `before` other messages, so a reader taking them in order meets
// it after a varying number of them. Each time Decode must return 0 and leave the old bytes in
// place.
TEST_F(GifCopyTest, AbandonedDecodeKeepsTheEarlierCopy) {
  JpegRecipe recipe;
  recipe.width = 200;
  recipe.height = 160;
  const std::string path = root + "/PICTURE.JPG";
  WriteBytes(path, MakeJpeg(recipe));
  const std::vector<uint8_t> earlier = {'o', 'l', 'd'};
  for (int before : {0, 2, 40, 150}) {
    SCOPED_TRACE(before);
    WriteBytes(root + "/PICTURE.GIF", earlier);
    for (int i = 0; i < before; ++i) PostMessage(nullptr, WM_USER, 0, 0);
    PostMessage(nullptr, WM_KEYDOWN, 'A', 0);
    Settings s = TrueColourSettings();
    s.JPEGWriteGIF = 1;
    EXPECT_EQ(Decode(path, s), 0);
    EXPECT_EQ(ReadBytes(root + "/PICTURE.GIF"), earlier);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) files += entry.is_regular_file();
    // The picture and the earlier copy; a third file would be a temporary left behind.
    EXPECT_EQ(files, 2);
    MSG msg;
    // Messages the abandoned decode did not take would otherwise carry over into the next round.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

// TrueColourSettings leaves JPEGWriteGIF at zero, so PaletteDisplay alone must not produce a copy.
TEST_F(GifCopyTest, NoCopyWhenTheSettingIsOff) {
  const std::string path = root + "/PICTURE.JPG";
  WriteBytes(path, MakeJpeg(JpegRecipe{}));
  Settings s = TrueColourSettings();
  s.PaletteDisplay = 1;
  ASSERT_EQ(Decode(path, s), 1);
  EXPECT_FALSE(std::filesystem::exists(root + "/PICTURE.GIF"));
}

}  // namespace
