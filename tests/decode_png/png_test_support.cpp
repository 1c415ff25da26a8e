// PNG fixtures made with libpng's writer; see png_test_support.h.
#include "png_test_support.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/system.h"

// Samples stored per pixel. Palette pictures fall to the default with grey: their one sample is
// the palette index, not a colour.
int Channels(int colourType) {
  switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// Depends on nothing but its arguments, so MakePng and ExpectedColour can each call it and agree
// without sharing a buffer. Pixel (1, 2), channel 1 gives 7 + 26 + 29 = 62: stored as 62 at 8
// bits, 62 % 16 = 14 at 4 bits and 62 * 257 = 0x3E3E at 16.
uint32_t Sample(const PngRecipe& r, int x, int y, int c) {
  const uint32_t v = static_cast<uint32_t>(x * 7 + y * 13 + c * 29);
  if (r.bitDepth == 16) return (v % 256) * 257;  // both bytes alike: no doubt how 8 bits are taken
  return v % (1u << r.bitDepth);
}

// The casts wrap modulo 256: entry 37 has blue 255 - 259 = -4, stored as 252. Since 3 is odd, i *
// 3 takes a different value for each of 256 entries, so no two entries share a red.
Rgb PaletteColour(int i) {
  return {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 5 + 1), static_cast<uint8_t>(255 - i * 7)};
}

// Entry 0 is fully transparent, entry 1 has alpha 37, and entry 7 wraps to 259 % 256 = 3. Entries
// past paletteAlphas are opaque, as PNG defines for a tRNS chunk shorter than the palette.
uint8_t PaletteAlpha(const PngRecipe& r, int i) {
  return i < r.paletteAlphas ? static_cast<uint8_t>(i * 37 % 256) : 255;
}

namespace {

// Below 16 bits the largest sample must become 255, so 4-bit 14 gives 14 * 255 / 15 = 238. The
// division is exact at 1, 2, 4 and 8 bits because 1, 3, 15 and 255 all divide 255.
uint8_t To8(const PngRecipe& r, uint32_t sample) {
  if (r.bitDepth == 16) return static_cast<uint8_t>(sample >> 8);
  return static_cast<uint8_t>(sample * 255 / ((1u << r.bitDepth) - 1));
}

// Adding 127 rounds to the nearest value instead of down: colour 201 at alpha 128 over black is
// 25728 / 255 = 100.9 and gives 101.
uint8_t Over(uint8_t c, uint8_t a, uint8_t border) { return static_cast<uint8_t>((a * c + (255 - a) * border + 127) / 255); }

// libpng calls this for each piece of output; the io pointer is the vector MakePng handed to
// png_set_write_fn.
void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Has nothing to do for a vector, but must be passed: given a null flush function, libpng falls
// back to its own, which treats the io pointer as a FILE*.
void Flush(png_structp) {}

}  // namespace

Bytes MakePng(const PngRecipe& r) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, WriteToVector, Flush);
  png_set_compression_buffer_size(png, 64);  // many small IDAT chunks: a cut file keeps its first rows
  png_set_IHDR(png, info, r.width, r.height, r.bitDepth, r.colourType,
               r.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  if (r.colourType == 3) {
    // Writes all 2^bitDepth entries because Sample can yield any index of the depth; the reader
    // tests expect that same palette count.
    for (int i = 0; i < (1 << r.bitDepth); ++i) {
      const Rgb c = PaletteColour(i);
      palette.push_back({c[0], c[1], c[2]});
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    for (int i = 0; i < r.paletteAlphas; ++i) alphas.push_back(PaletteAlpha(r, i));
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  }
  // libpng writes gray for type 0 and red, green, blue for type 2, so filling all four serves
  // both. At 8 bits the key is grey 0, or colour (0, 29, 58).
  if (r.transparentKey) {
    png_color_16 key{};
    key.gray = static_cast<png_uint_16>(Sample(r, 0, 0, 0));
    key.red = static_cast<png_uint_16>(Sample(r, 0, 0, 0));
    key.green = static_cast<png_uint_16>(Sample(r, 0, 0, 1));
    key.blue = static_cast<png_uint_16>(Sample(r, 0, 0, 2));
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  std::vector<png_text> texts;
  // The reference matters: t.key and t.text point into r.texts, and a copy made for each turn
  // would be gone before png_set_text reads them.
  for (auto& [keyword, text] : r.texts) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = const_cast<char*>(keyword.c_str());
    t.text = const_cast<char*>(text.c_str());
    texts.push_back(t);
  }
  if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);
  if (r.bitDepth < 8) png_set_packing(png);  // one sample a byte in, packed out
  const int channels = Channels(r.colourType), bytes = r.bitDepth == 16 ? 2 : 1;
  // Sized in full before any pointer is taken, so the addresses collected below stay valid until
  // png_write_image has used them.
  std::vector<Bytes> rows(r.height, Bytes(static_cast<size_t>(r.width) * channels * bytes));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x)
      for (int c = 0; c < channels; ++c) {
        const uint32_t s = Sample(r, x, y, c);
        uint8_t* p = &rows[y][(static_cast<size_t>(x) * channels + c) * bytes];
        // PNG puts the high byte of a 16-bit sample first.
        if (bytes == 2) {
          p[0] = static_cast<uint8_t>(s >> 8);
          p[1] = static_cast<uint8_t>(s);
        } else {
          p[0] = static_cast<uint8_t>(s);
        }
      }
    pointers.push_back(rows[y].data());
  }
  // For interlaced pictures libpng makes all seven passes itself from these same full rows, so no
  // separate handling is needed.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Works the colour out from the recipe alone and never looks at the file, so a reader's result is
// checked against the formula, not against another decode.
Rgb ExpectedColour(const PngRecipe& r, int x, int y, uint8_t border) {
  if (r.colourType == 3) {
    const int i = static_cast<int>(Sample(r, x, y, 0));
    const Rgb c = PaletteColour(i);
    const uint8_t a = PaletteAlpha(r, i);
    return {Over(c[0], a, border), Over(c[1], a, border), Over(c[2], a, border)};
  }
  const int channels = Channels(r.colourType);
  const bool grey = channels < 3;
  Rgb c;
  for (int k = 0; k < 3; ++k) c[k] = To8(r, Sample(r, x, y, grey ? 0 : k));
  uint8_t a = 255;
  // Alpha is the last channel: 1 for grey + alpha, 3 for RGBA.
  if (channels == 2 || channels == 4) a = To8(r, Sample(r, x, y, channels - 1));
  if (r.transparentKey) {
    bool same = true;
    // Compares samples at their written depth, before To8, as the key is stored. More than pixel
    // (0, 0) can match: at 8 bits (18, 10) gives 126 + 130 = 256, which wraps to the same samples.
    for (int k = 0; k < (grey ? 1 : 3); ++k) same = same && Sample(r, x, y, k) == Sample(r, 0, 0, k);
    if (same) a = 0;
  }
  return {Over(c[0], a, border), Over(c[1], a, border), Over(c[2], a, border)};
}

void PngTest::SetUp() {
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // The process id keeps test programs running at the same time out of each other's folders, which
  // TearDown removes whole.
  dir_ = (std::filesystem::temp_directory_path() / ("pivora_png_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir_);
  setenv("PIVORA_HOME", dir_.c_str(), 1);
  // A fixed 1 GiB keeps the stored size independent of the machine; the sub-sampling test lowers
  // it to force SubSample 2.
  SetFreeSpaceOverride(1u << 30);
  store_ = PictureStore::Create();
  ASSERT_NE(store_, nullptr);
  MSG msg;
  // A key press left over from an earlier test could abandon this test's first decode, and other
  // leftovers would upset the poll counts.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

void PngTest::TearDown() {
  PictureStore::Destroy(store_);
  SetFreeSpaceOverride(0);
  std::filesystem::remove_all(dir_);
}

// Returns DecodePng's result: 0 when input abandons the decode, while the damaged files tested
// still give 1. The stream is closed here, so DecodePng must leave it open.
int PngTest::Read(const Bytes& bytes, int16_t whiteBorder) {
  FILE* f = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
  EXPECT_NE(f, nullptr);
  Settings settings{};
  settings.WhiteBorder = whiteBorder;
  const int result = DecodePng(f, store_, nullptr, &settings);
  fclose(f);
  return result;
}

// Three-byte rows hold blue, green, red, so pixel 2 has its red at byte 8. Coordinates aren't
// checked; callers stay inside the stored picture.
Rgb PngTest::Stored(int x, int y) const {
  const uint8_t* p = store_->rows[y];
  if (store_->bytesPerPixel == 3) return {p[3 * x + 2], p[3 * x + 1], p[3 * x]};
  const PaletteEntry& e = store_->palette.entries[p[x]];
  return {e.red, e.green, e.blue};
}

// Recognises the placeholder by its shape, 64 x 48 at one byte a pixel, and by index 1 in every
// pixel; the palette is not looked at.
bool PngTest::IsPlaceholder() const {
  if (store_->width != 64 || store_->height != 48 || store_->bytesPerPixel != 1) return false;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      if (store_->rows[y][x] != 1) return false;
  return true;
}
