// Shared pieces of the tests of the HEIF, WebP and JPEG XL readers and the
// colour-profile conversion: the shared suites and their manifests, reference
// PNGs, and a fresh store for each test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/decode.h"

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;

// The shared suites' folder: PIVORA_TESTDATA_DIR from the environment, else
// the one beside the source tree.
std::string PeersDir();

// One row of a suite's MANIFEST.md.
struct ManifestRow {
  std::string file;      // path inside the suite folder
  std::string kind;      // the header facts
  std::string expected;  // "valid: picture WxH", "valid: ... refuses it", "broken: ..."
  std::string reference; // the reference column
};
std::vector<ManifestRow> ReadManifest(const std::string& suite);

// An 8-bit RGBA picture.
struct RgbaPicture {
  int width = 0, height = 0;
  Bytes rgba;
};
bool LoadPng(const std::string& path, RgbaPicture* picture);
// The largest difference per channel between a stored picture and the
// reference (alpha composited over border), or -1 when the sizes differ.
int MaxDifference(const PictureStore& store, const RgbaPicture& reference, uint8_t border);
// The same against a reference box-filtered by factor (each reference pixel
// the mean of factor x factor stored pixels, rounded), where it is opaque.
int MaxDifferenceScaled(const PictureStore& store, const RgbaPicture& reference, int factor, uint8_t border);
Rgb StoredColour(const PictureStore& store, int x, int y);
bool IsPlaceholder(const PictureStore& store);

class PhotoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // DecodePicture with the given settings on top of a zeroed record.
  int Decode(const std::string& path, int16_t colorProfiles = 1, int16_t whiteBorder = 0, int16_t autoOrient = 1);
  PictureStore* store_ = nullptr;
  std::string dir_;
};
