// Fixtures for the JPEG reader tests: a fresh PIVORA_HOME per test, small JPEG
// files made with the library's own compressor, a store to decode into, and a
// reader of GIF code streams that follows the decoder's table growth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picture/picture_store.h"
#include "settings/settings.h"

enum class JpegKind { YCbCr, Grey, Cmyk, Rgb };  // Rgb: three components coded as RGB

struct JpegRecipe {
  int width = 80, height = 60;
  JpegKind kind = JpegKind::YCbCr;
  std::vector<std::string> comments;  // each one COM marker
  bool progressive = false;
  std::vector<uint8_t> app1;  // the bytes of one APP1 marker, when not empty
  int quality = 90;
  // CMYK: coded as YCCK; without Adobe's marker; the ICC profile (APP2
  // markers, when not empty); the four samples of a pixel (else the ramps).
  bool ycck = false;
  bool adobeMarker = true;
  std::vector<uint8_t> icc;
  void (*cmykPixel)(int x, int y, uint8_t cmyk[4]) = nullptr;
};

// The pixel colour at (x, y) of every fixture: smooth ramps in all channels.
void FixturePixel(int x, int y, uint8_t rgb[3]);
std::vector<uint8_t> MakeJpeg(const JpegRecipe& recipe);
// The frame header's height and width rewritten, the scans left as they are.
std::vector<uint8_t> DeclaringSize(std::vector<uint8_t> jpeg, int width, int height);
// An APP1 segment: "Exif\0\0", a TIFF header and IFD 0 holding the Orientation tag alone.
std::vector<uint8_t> ExifSegment(int orientation, bool bigEndian = false);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// Defaults as on a true-colour display, colour, two-pass, dithering.
Settings TrueColourSettings();

class JpegTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Puts the placeholder in the store and runs DecodeJpeg on the host file.
  int Decode(const std::string& path, const Settings& settings);
  std::string root;
  PictureStore* store = nullptr;
};

// The codes of a GIF image's LZW data (sub-blocks already joined).
struct GifCodes {
  std::vector<int> codes;
  int fills = 0;           // times the decoder's table reached 4,096 codes
  bool clearsSound = true;  // every clear but the first came right after a fill
};
GifCodes ReadGifCodes(const std::vector<uint8_t>& lzw, int minCodeSize);
// Splits a whole GIF87a copy: the LZW data of its image and its minimum code size.
std::vector<uint8_t> GifImageData(const std::vector<uint8_t>& file, int* minCodeSize);
