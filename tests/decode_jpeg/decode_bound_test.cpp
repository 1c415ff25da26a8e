// The decoding bound of every reader: small files that declare a huge picture
// (whose few bytes would expand to gigabytes of rows) show the placeholder
// with a line on stderr before any row is decoded; a file that declares a
// real photo of 200 megapixels at 16 bits is taken at its size.
#include <cstdint>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "decode/limits.h"
#include "jpeg_fixtures.h"
#include "platform/system.h"
#include "shell/input_watch.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v, bool big) {
  b.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
  b.push_back(static_cast<uint8_t>(big ? v : v >> 8));
}
void Put32(Bytes& b, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PngChunk(Bytes& png, const char* type, const Bytes& data) {
  Put32(png, static_cast<uint32_t>(data.size()), true);
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Put32(png, Crc32(png.data() + start, png.size() - start), true);
}

// A PNG that declares the size and holds the start of its first row only: a
// zlib stream of one stored block of zero bytes.
Bytes Png(uint32_t width, uint32_t height, int depth, int colourType, bool interlaced) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Put32(ihdr, width, true);
  Put32(ihdr, height, true);
  ihdr.insert(ihdr.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(colourType), 0, 0,
                           static_cast<uint8_t>(interlaced ? 1 : 0)});
  PngChunk(png, "IHDR", ihdr);
  const Bytes zeros(64, 0);
  Bytes idat = {0x78, 0x01, 0x01};  // zlib header, a final stored block
  Put16(idat, static_cast<uint32_t>(zeros.size()), false);
  Put16(idat, static_cast<uint32_t>(~zeros.size() & 0xFFFF), false);
  idat.insert(idat.end(), zeros.begin(), zeros.end());
  Put32(idat, (static_cast<uint32_t>(zeros.size()) << 16) | 1, true);  // Adler-32 of the zeros
  PngChunk(png, "IDAT", idat);
  PngChunk(png, "IEND", {});
  return png;
}

// A BMP with the 40-byte header; run-length ones hold a single end of bitmap,
// plain ones no rows at all.
Bytes Bmp(int32_t width, int32_t height, int bits, int compression) {
  const int colours = bits <= 8 ? 1 << bits : 0;
  const uint32_t offset = 14 + 40 + 4 * colours;
  Bytes bmp = {'B', 'M'};
  Put32(bmp, offset + 2, false);
  Put32(bmp, 0, false);
  Put32(bmp, offset, false);
  Put32(bmp, 40, false);
  Put32(bmp, static_cast<uint32_t>(width), false);
  Put32(bmp, static_cast<uint32_t>(height), false);
  Put16(bmp, 1, false);
  Put16(bmp, static_cast<uint32_t>(bits), false);
  Put32(bmp, static_cast<uint32_t>(compression), false);
  for (int i = 0; i < 5; ++i) Put32(bmp, 0, false);
  for (int i = 0; i < colours; ++i) Put32(bmp, i == 0 ? 0x00FFFFFF : 0, false);
  bmp.insert(bmp.end(), {0, 1});
  return bmp;
}

// A GIF whose screen and image have the size, with an empty image.
Bytes Gif(uint16_t width, uint16_t height) {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(gif, width, false);
  Put16(gif, height, false);
  gif.insert(gif.end(), {0x80, 0, 0, 255, 255, 255, 0, 0, 0, 0x2C});
  Put32(gif, 0, false);
  Put16(gif, width, false);
  Put16(gif, height, false);
  gif.insert(gif.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
  return gif;
}

// A small JPEG made by the library, its frame header then made to declare the size.
Bytes Jpeg(int width, int height, bool progressive) {
  JpegRecipe recipe;
  recipe.width = 16;
  recipe.height = 16;
  recipe.progressive = progressive;
  return DeclaringSize(MakeJpeg(recipe), width, height);
}

// A progressive grey JPEG that declares the size and holds a DC scan and
// then `scans` AC scans, none of them with any data: a few bytes a scan.
Bytes EmptyScans(int width, int height, int scans) {
  Bytes j = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
  j.insert(j.end(), 64, 1);  // quantization table 0, all ones
  j.insert(j.end(), {0xFF, 0xC2, 0, 11, 8});
  Put16(j, static_cast<uint32_t>(height), true);
  Put16(j, static_cast<uint32_t>(width), true);
  j.insert(j.end(), {1, 1, 0x11, 0});
  // DC and AC table 0: one code of one bit, for 0 (no difference; end of block).
  j.insert(j.end(), {0xFF, 0xC4, 0, 2 + 2 * 18});
  for (uint8_t table : {0x00, 0x10}) {
    j.push_back(table);
    j.push_back(1);
    j.insert(j.end(), 15, 0);
    j.push_back(0);
  }
  j.insert(j.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0});
  for (int i = 0; i < scans; ++i) j.insert(j.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 63, 0});
  j.insert(j.end(), {0xFF, 0xD9});
  return j;
}

struct BoundCase {
  const char* name;
  const char* file;
  Bytes bytes;
  bool refused;  // else taken at its declared width
  int width;
};

class DecodeBound : public JpegTest {};

TEST_F(DecodeBound, HugeDeclaredPicturesShowThePlaceholderAtOnce) {
  const BoundCase cases[] = {
      {"PNG 16-bit RGBA interlaced", "HUGE16.PNG", Png(32767, 32767, 16, 6, true), true, 0},
      {"PNG 8-bit RGB", "HUGE8.PNG", Png(32767, 32767, 8, 2, false), true, 0},
      {"PNG 8-bit grey", "GREY.PNG", Png(32767, 32767, 8, 0, false), true, 0},
      {"JPEG baseline", "BASE.JPG", Jpeg(32767, 32767, false), true, 0},
      {"JPEG progressive", "PROG.JPG", Jpeg(32767, 32767, true), true, 0},
      {"BMP RLE8", "RLE8.BMP", Bmp(32767, 32767, 8, 1), true, 0},
      {"BMP RLE4", "RLE4.BMP", Bmp(32767, 32767, 4, 2), true, 0},
      {"GIF", "HUGE.GIF", Gif(32767, 32767), true, 0},
      // 200 megapixels (16384 x 12208) at 16 bits a channel, with alpha.
      {"PNG photo 16-bit RGBA interlaced", "PHOTO16.PNG", Png(16384, 12208, 16, 6, true), false, 16384},
      {"BMP photo 24-bit", "PHOTO24.BMP", Bmp(16384, 12208, 24, 0), false, 16384},
  };
  Settings settings = TrueColourSettings();
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = root + "/" + c.file;
    WriteBytes(path, c.bytes);
    ::testing::internal::CaptureStderr();
    DecodePicture(("C:" + path).c_str(), store, nullptr, &settings);
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.refused) {
      EXPECT_NE(said.find(c.file), std::string::npos) << said;
      EXPECT_NE(said.find("not shown"), std::string::npos) << said;
      // The placeholder: 64 x 48, white.
      EXPECT_EQ(store->width, 64);
      EXPECT_EQ(store->height, 48);
      EXPECT_EQ(store->palette.entries[store->rows[0][0]].red, 255);
    } else {
      EXPECT_EQ(said.find("not shown"), std::string::npos) << said;
      // At its size, sub-sampled to the store's memory.
      const int step = store->SubSample;
      ASSERT_GT(step, 0);
      EXPECT_EQ(store->width, (c.width + step - 1) / step);
    }
  }
}

// Work and memory a file can make the JPEG library spend beyond its decoded
// size: scans that each walk every block, and a progressive file's
// coefficients, all held until its last scan.
TEST_F(DecodeBound, ScansAndHeldCoefficientsAreBoundedBeforeTheyCost) {
  struct Case {
    const char* name;
    const char* file;
    Bytes bytes;
    uint32_t freeMemory;  // 0: the machine's own
    const char* line;     // null: shown
  } cases[] = {
      // As large as it is empty: ends early, whichever bound comes first.
      {"1,500 empty scans of 18000 x 18000", "SCANS18K.JPG", EmptyScans(18000, 18000, 1500), 0, "not shown"},
      {"1,500 empty scans of 1024 x 1024", "SCANS1K.JPG", EmptyScans(1024, 1024, 1500), 0,
       "has more scans than a picture needs"},
      {"60 scans of 1024 x 1024", "SCANS60.JPG", EmptyScans(1024, 1024, 60), 0, nullptr},
      {"the coefficients of 12000 x 12000 over a budget of 256 MB", "COEFS.JPG", EmptyScans(12000, 12000, 2),
       1u << 30, "needs more memory than a picture may take"},
      {"the coefficients of 6000 x 6000 in a budget of 256 MB", "COEFS6K.JPG", EmptyScans(6000, 6000, 2), 1u << 30,
       nullptr},
  };
  Settings settings = TrueColourSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = root + "/" + c.file;
    WriteBytes(path, c.bytes);
    SetFreeSpaceOverride(c.freeMemory);
    ::testing::internal::CaptureStderr();
    DecodePicture(("C:" + path).c_str(), store, nullptr, &settings);
    const std::string said = ::testing::internal::GetCapturedStderr();
    SetFreeSpaceOverride(0);
    if (c.line) {
      EXPECT_NE(said.find(std::string(c.file) + ": "), std::string::npos) << said;
      EXPECT_NE(said.find(c.line), std::string::npos) << said;
      EXPECT_EQ(store->width, 64);
      EXPECT_EQ(store->height, 48);
    } else {
      EXPECT_EQ(said.find("not shown"), std::string::npos) << said;
      ASSERT_GT(store->SubSample, 0);
      EXPECT_GT(store->width, 64);
    }
  }
}

// A reader that polls is unwound once the decode clock's budget is spent, and
// the driver leaves the placeholder with a line; within the budget the same
// file shows whole.
TEST_F(DecodeBound, ADecodePastItsTimeBudgetLeavesThePlaceholder) {
  JpegRecipe recipe;
  recipe.width = 4000;
  recipe.height = 3000;
  const std::string path = root + "/SLOW.JPG";
  WriteBytes(path, MakeJpeg(recipe));
  Settings settings = TrueColourSettings();
  for (const int64_t budget : {int64_t{1}, int64_t{0}}) {
    SCOPED_TRACE(budget);
    DecodeClock::SetBudget(budget);  // 1 ms, then the real one
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DecodePicture(("C:" + path).c_str(), store, nullptr, &settings), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    DecodeClock::SetBudget(0);
    const bool placeholder = store->width == 64 && store->height == 48;
    EXPECT_EQ(placeholder, budget == 1);
    EXPECT_EQ(said.find("SLOW.JPG: took too long to decode") != std::string::npos, budget == 1) << said;
  }
}

TEST(DecodedBytes, SaturatesInsteadOfWrapping) {
  EXPECT_EQ(DecodedBytes(12208, 16384 * 4), 800'063'488u);
  EXPECT_EQ(DecodedBytes(1ull << 40, 1ull << 30), UINT64_MAX);
  EXPECT_EQ(DecodedBytes(1ull << 31, 1ull << 31, 1ull << 3), UINT64_MAX);
  EXPECT_TRUE(DecodeWithinBound(kMaxDecodedBytes));
}

}  // namespace
