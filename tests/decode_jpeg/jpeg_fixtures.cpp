// Fixture makers and readers shared by the JPEG reader and GIF copy tests.
#include "jpeg_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "decode/decode.h"
#include "platform/windows.h"

// A pure function of the position, so a test can work out the expected colour of a pixel. Red
// climbs to 255 at column 79 and then wraps (column 80 gives 2); green does the same at row 59.
void FixturePixel(int x, int y, uint8_t rgb[3]) {
  rgb[0] = static_cast<uint8_t>(x * 255 / 79 % 256);
  rgb[1] = static_cast<uint8_t>(y * 255 / 59 % 256);
  rgb[2] = static_cast<uint8_t>((x * 3 + y * 5) % 256);
}

// The library dictates the order: the defaults depend on the input colour space and overwrite
// later choices, so colour space, quality and progression follow them. Markers go between the
// start and the first row. The standard error handler exits the process, so an invalid recipe ends
// the whole test program.
std::vector<uint8_t> MakeJpeg(const JpegRecipe& r) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(r.width);
  c.image_height = static_cast<JDIMENSION>(r.height);
  c.input_components = r.kind == JpegKind::Grey ? 1 : r.kind == JpegKind::Cmyk ? 4 : 3;
  c.in_color_space = r.kind == JpegKind::Grey ? JCS_GRAYSCALE : r.kind == JpegKind::Cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  if (r.kind == JpegKind::Cmyk) jpeg_set_colorspace(&c, r.ycck ? JCS_YCCK : JCS_CMYK);
  // Has to follow jpeg_set_colorspace, which turns the Adobe marker on for both CMYK and YCCK.
  if (r.kind == JpegKind::Cmyk && !r.adobeMarker) c.write_Adobe_marker = FALSE;
  if (r.kind == JpegKind::Rgb) jpeg_set_colorspace(&c, JCS_RGB);
  jpeg_set_quality(&c, r.quality, TRUE);
  if (r.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  if (!r.icc.empty()) jpeg_write_icc_profile(&c, r.icc.data(), static_cast<unsigned>(r.icc.size()));
  if (!r.app1.empty())
    jpeg_write_marker(&c, JPEG_APP0 + 1, r.app1.data(), static_cast<unsigned>(r.app1.size()));
  for (const std::string& text : r.comments)
    jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(text.data()),
                      static_cast<unsigned>(text.size()));
  // Four bytes a pixel is enough for CMYK; the other kinds fill only the front of the row.
  std::vector<uint8_t> row(static_cast<size_t>(r.width) * 4);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < r.width; ++x) {
      uint8_t rgb[3];
      FixturePixel(x, y, rgb);
      uint8_t* px = &row[static_cast<size_t>(x * c.input_components)];
      if (r.kind == JpegKind::Grey) px[0] = static_cast<uint8_t>(Luminance(rgb[0], rgb[1], rgb[2]));
      for (int k = 0; k < 3 && r.kind != JpegKind::Grey; ++k) px[k] = rgb[k];
      if (r.kind == JpegKind::Cmyk) px[3] = static_cast<uint8_t>(y * 4);
      // Called last, so it can replace the values just set, and for whatever kind the recipe has,
      // not only Cmyk.
      if (r.cmykPixel) r.cmykPixel(x, y, px);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  // The library allocated `out` with malloc and leaves it to the caller, so it is copied and then
  // freed.
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  free(out);
  return bytes;
}

// Yields the payload only; marker and length are left to whoever writes the segment, as
// jpeg_write_marker does for `app1`.
std::vector<uint8_t> ExifSegment(int orientation, bool bigEndian) {
  auto put16 = [&](std::vector<uint8_t>* b, int v) {
    const uint8_t lo = static_cast<uint8_t>(v), hi = static_cast<uint8_t>(v >> 8);
    b->insert(b->end(), bigEndian ? std::initializer_list<uint8_t>{hi, lo} : std::initializer_list<uint8_t>{lo, hi});
  };
  auto put32 = [&](std::vector<uint8_t>* b, int v) {
    put16(b, bigEndian ? v >> 16 : v & 0xFFFF);
    put16(b, bigEndian ? v & 0xFFFF : v >> 16);
  };
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
  b.insert(b.end(), bigEndian ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
  put16(&b, 42);
  // Offsets count from the byte-order mark, not from "Exif", so 8 skips the mark, the 42 and this
  // field.
  put32(&b, 8);            // IFD 0 right after the header
  put16(&b, 1);            // one entry
  put16(&b, 0x0112);       // Orientation
  put16(&b, 3);            // SHORT
  put32(&b, 1);            // one value
  // A SHORT sits at the front of its four-byte field in either byte order; a big-endian put32 of 6
  // would put zeros there.
  put16(&b, orientation);  // in the first two bytes of the value field
  put16(&b, 0);
  put32(&b, 0);  // no next IFD
  return b;
}

// The temporary stream closes at the end of the statement, so the file is complete on return;
// existing content is replaced.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as empty.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Settings TrueColourSettings() {
  Settings s{};
  s.JPEGTwoPass = 1;
  s.JPEGMaximizeColors = 1;
  s.JPEGUseDithering = 1;
  return s;
}

// Each test gets its own directory as PIVORA_HOME, and a PIVORA_DRIVES inherited from the shell is
// dropped.
void JpegTest::SetUp() {
  char pattern[] = "/tmp/pivora-jpeg-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root = pattern;
  setenv("PIVORA_HOME", root.c_str(), 1);
  unsetenv("PIVORA_DRIVES");
  store = PictureStore::Create();
  ASSERT_NE(store, nullptr);
  gPictureStore = store;
}

// Leftover messages must not reach the next test, and the global is cleared before the store it
// points to is destroyed.
void JpegTest::TearDown() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  gPictureStore = nullptr;
  PictureStore::Destroy(store);
  std::filesystem::remove_all(root);
}

// The placeholder goes in first so that an earlier picture cannot pass for this result. -1 means
// the file did not open, distinct from the 0 of an abandoned decode.
int JpegTest::Decode(const std::string& path, const Settings& settings) {
  MakePlaceholderPicture(store);
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return -1;
  const int result = DecodeJpeg(file, store, nullptr, &settings, path.c_str());
  fclose(file);
  return result;
}

// Follows only code widths and table growth, without decoding pixels. For 4, 0, 6, 0, 5 with m =
// 2, `next` goes from 6 to 8 by the second 0, so the 5 is read at four bits. A stream cut short
// simply ends without an end code.
GifCodes ReadGifCodes(const std::vector<uint8_t>& lzw, int m) {
  GifCodes out;
  const int clear = 1 << m, end = clear + 1;
  int width = m + 1, next = clear + 2;
  bool first = true;
  size_t bit = 0;
  while (bit + static_cast<size_t>(width) <= lzw.size() * 8) {
    int code = 0;
    for (int k = 0; k < width; ++k, ++bit) code |= ((lzw[bit / 8] >> (bit % 8)) & 1) << k;
    out.codes.push_back(code);
    if (code == end) break;
    if (code == clear) {
      // The opening clear is exempt; a later one must find the table full.
      if (out.codes.size() > 1 && next != 4096) out.clearsSound = false;
      width = m + 1;
      next = clear + 2;
      first = true;
      continue;
    }
    if (next == 4096) out.clearsSound = false;  // only clear or end may follow a full table
    // The first code after a clear has no predecessor to extend, so it adds no entry.
    if (!first && next < 4096) {
      ++next;
      if (next == 4096) ++out.fills;
      if (next == (1 << width) && width < 12) ++width;
    }
    first = false;
  }
  return out;
}

std::vector<uint8_t> GifImageData(const std::vector<uint8_t>& f, int* minCodeSize) {
  std::vector<uint8_t> data;
  if (f.size() < 13) return data;
  // 0xF7 gives 3 << 8, or 768 bytes of table. The image descriptor must follow directly, otherwise
  // the result is empty and `minCodeSize` is not set.
  size_t at = 13 + ((f[10] & 0x80) ? 3u << ((f[10] & 7) + 1) : 0u);
  if (at + 11 > f.size() || f[at] != 0x2C) return data;
  at += 10;
  *minCodeSize = f[at++];
  while (at < f.size() && f[at] != 0) {
    const size_t n = f[at++];
    if (at + n > f.size()) break;
    data.insert(data.end(), f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + n));
    at += n;
  }
  return data;
}

// Past the two marker bytes come length (2) and precision (1), then height and width, high byte
// first: 32767 is stored as 7F FF. The first FF C0 or FF C2 pair is taken as the frame header; the
// compressed data stays that of the small picture.
std::vector<uint8_t> DeclaringSize(std::vector<uint8_t> jpeg, int width, int height) {
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || (jpeg[i + 1] != 0xC0 && jpeg[i + 1] != 0xC2)) continue;
    jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
    jpeg[i + 6] = static_cast<uint8_t>(height);
    jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
    jpeg[i + 8] = static_cast<uint8_t>(width);
    return jpeg;
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}
