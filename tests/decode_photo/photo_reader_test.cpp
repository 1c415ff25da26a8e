// The new readers and the colour conversion on files made here and on a few
// of the shared suites' files: a Display P3 JPEG converted as lcms2 converts
// it, ColorProfiles=0 drawing the numbers as they stand, sRGB and damaged
// profiles left alone, grey kept grey, the HDR curve, a WebP's EXIF
// orientation, and input ending a long decode at once.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <lcms2.h>

#include "decode/colour/conversion.h"
#include "decode/colour/beside.h"
#include "decode/exif.h"
#include "photo_test_support.h"
#include "platform/memory_file.h"
#include "platform/system.h"
#include "shell/input_watch.h"

namespace {

Bytes SaveProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  return bytes;
}

// A conversion's source holding the profile, which it closes.
ColourSource SourceOf(cmsHPROFILE profile) {
  ColourSource source;
  source.icc = SaveProfile(profile);
  cmsCloseProfile(profile);
  return source;
}

// Display P3: the P3 primaries, D65, the sRGB curve.
cmsHPROFILE DisplayP3() {
  const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, p);
  const cmsCIExyY white = {0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return profile;
}

// A 64 x 48 colour JPEG of saturated ramps, with the profile in APP2 markers
// (none when empty).
std::string WriteJpeg(const std::string& path, const Bytes& icc) {
  enum { kWidth = 64, kHeight = 48 };
  FILE* f = fopen(path.c_str(), "wb");
  jpeg_compress_struct c{};
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  if (!icc.empty()) jpeg_write_icc_profile(&c, icc.data(), static_cast<unsigned>(icc.size()));
  uint8_t row[kWidth * 3];
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 4);
      row[3 * x + 1] = static_cast<uint8_t>(255 - y * 5);
      row[3 * x + 2] = static_cast<uint8_t>((x * y) & 255);
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
  return path;
}

std::vector<Rgb> Screen(const PictureStore& store) {
  std::vector<Rgb> pixels;
  for (int y = 0; y < store.height; ++y)
    for (int x = 0; x < store.width; ++x) pixels.push_back(StoredColour(store, x, y));
  return pixels;
}

TEST_F(PhotoTest, DisplayP3JpegShowsAsLcmsConvertsItAndAsItStandsWithoutProfiles) {
  cmsHPROFILE p3 = DisplayP3();
  const Bytes icc = SaveProfile(p3);
  const std::string tagged = WriteJpeg(dir_ + "/p3.jpg", icc);
  const std::string plain = WriteJpeg(dir_ + "/plain.jpg", {});

  ASSERT_EQ(Decode(plain, 1), 1);
  const std::vector<Rgb> numbers = Screen(*store_);
  ASSERT_EQ(Decode(tagged, 0), 1);
  EXPECT_EQ(Screen(*store_), numbers) << "ColorProfiles=0 draws the numbers as they stand";

  // The same numbers through lcms2 on their own, as its jpgicc would.
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(p3, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  ASSERT_NE(t, nullptr);
  std::vector<Rgb> want = numbers;
  cmsDoTransform(t, want.data(), want.data(), static_cast<cmsUInt32Number>(want.size()));
  cmsDeleteTransform(t);
  cmsCloseProfile(srgb);
  cmsCloseProfile(p3);

  ASSERT_EQ(Decode(tagged, 1), 1);
  const std::vector<Rgb> shown = Screen(*store_);
  ASSERT_EQ(shown.size(), want.size());
  int worst = 0, changed = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      worst = std::max(worst, std::abs(shown[i][k] - want[i][k]));
      changed += shown[i][k] != numbers[i][k];
    }
  EXPECT_LE(worst, 1);
  EXPECT_GT(changed, 0) << "P3 numbers must not be shown as sRGB";
}

// The rows converted beside a decode are the rows converted one by one; rows
// not yet decoded when it stops stay as they are, and the spare row that
// stands in for rows without memory is never touched.
TEST_F(PhotoTest, RowsConvertedBesideTheDecodeMatchRowByRowConversion) {
  const ColourSource source = SourceOf(DisplayP3());
  ColourConversion conversion;
  ASSERT_TRUE(conversion.Prepare(source, 3, false, "p3.jpg", false, true));

  enum { kW = 97, kH = 301, kStopAt = 250 };
  std::vector<std::vector<uint8_t>> rows(kH, std::vector<uint8_t>(kW * 3));
  for (int y = 0; y < kH; ++y)
    for (int i = 0; i < kW * 3; ++i) rows[y][i] = static_cast<uint8_t>(i * 7 + y * 13);
  std::vector<std::vector<uint8_t>> want = rows;
  for (int y = 0; y < kStopAt; ++y) conversion.Convert(want[y].data(), kW);

  for (const bool stops : {false, true}) {
    std::vector<std::vector<uint8_t>> got = rows;
    store_->width = kW, store_->height = kH, store_->bytesPerPixel = 3;
    for (int y = 0; y < kH; ++y) store_->rows[y] = got[y].data();
    const int spare[] = {40, 41, 200};
    for (int i = 0; i < kW * 3; ++i) store_->SpareRow[i] = static_cast<uint8_t>(i * 5);
    for (int y : spare) store_->rows[y] = store_->SpareRow;
    {
      ConvertBeside beside(conversion, store_);
      for (int y = 1; y <= (stops ? kStopAt : kH); y += 3) beside.Ready(y);
      beside.Ready(stops ? kStopAt : kH);
    }  // stopping here is what a decode that unwinds does
    for (int y = 0; y < kH; ++y) {
      if (std::find(std::begin(spare), std::end(spare), y) != std::end(spare)) continue;
      const bool converted = y < (stops ? kStopAt : kH);
      std::vector<uint8_t> expect = converted ? want[y] : rows[y];
      if (converted && y >= kStopAt) conversion.Convert(expect.data(), kW);
      ASSERT_EQ(got[y], expect) << "row " << y << (stops ? " (decode stopped)" : "");
    }
    for (int i = 0; i < kW * 3; ++i) ASSERT_EQ(store_->SpareRow[i], static_cast<uint8_t>(i * 5)) << "the spare row was converted";
    for (int y = 0; y < kH; ++y) store_->rows[y] = nullptr;
  }
}

TEST_F(PhotoTest, SrgbDamagedAndMismatchedProfilesLeaveThePixelsAlone) {
  const ColourSource source = SourceOf(cmsCreate_sRGBProfile());
  ColourConversion conversion;
  EXPECT_FALSE(conversion.Prepare(source, 3, false, "srgb.jpg")) << "sRGB is left untouched";

  struct Case {
    const char* name;
    Bytes icc;
    const char* said;
  } cases[] = {
      {"cut short", Bytes(source.icc.begin(), source.icc.begin() + 60), "damaged colour profile"},
      {"not a profile", Bytes(200, 0x5A), "damaged colour profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColourSource damaged;
    damaged.icc = c.icc;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(conversion.Prepare(damaged, 3, false, c.name));
    EXPECT_FALSE(conversion.Prepare(damaged, 3, false, c.name));  // said once per file
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  }
  // A grey profile on a colour picture cannot apply.
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
  cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  ColourSource greySource;
  greySource.icc = SaveProfile(grey);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(conversion.Prepare(greySource, 3, false, "grey-profile-colour.png"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("does not fit"), std::string::npos);

  // On a grey picture it applies, and grey stays grey.
  ASSERT_TRUE(conversion.Prepare(greySource, 3, true, "grey.png"));
  uint8_t pixels[3 * 256];
  for (int i = 0; i < 256; ++i) pixels[3 * i] = pixels[3 * i + 1] = pixels[3 * i + 2] = static_cast<uint8_t>(i);
  conversion.Convert(pixels, 256);
  int moved = 0;
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(pixels[3 * i], pixels[3 * i + 1]);
    EXPECT_EQ(pixels[3 * i], pixels[3 * i + 2]);
    moved += pixels[3 * i] != i;
  }
  EXPECT_GT(moved, 0) << "gamma 1.8 is not sRGB's curve";
  cmsCloseProfile(grey);
  cmsFreeToneCurve(curve);
}

TEST(HdrCurve, KeepsHighlightsApartAndReachesWhiteOnlyAtThePeak) {
  for (auto transfer : {ColourSource::kPq, ColourSource::kHlg}) {
    SCOPED_TRACE(transfer == ColourSource::kPq ? "PQ" : "HLG");
    double last = -1;
    for (int i = 0; i <= 1000; ++i) {
      const double y = HdrToSdrLinear(i / 1000.0, transfer);
      EXPECT_GE(y, last);
      EXPECT_LE(y, 1.0);
      last = y;
    }
    EXPECT_NEAR(HdrToSdrLinear(1.0, transfer), 1.0, 1e-9);
    // Highlights between reference white and the peak stay distinct in 8 bits.
    EXPECT_LT(HdrToSdrLinear(0.9, transfer), 0.97);
  }
  // PQ's reference white (203 cd/m2, code 0.58) lands near half light.
  EXPECT_NEAR(HdrToSdrLinear(0.5806, ColourSource::kPq), 0.5, 0.02);
}

TEST_F(PhotoTest, WebpExifOrientationTurnsUnderAutoOrientOnly) {
  const std::string dir = PeersDir() + "webp-suite/data/pillow/Tests/images/";
  if (!std::ifstream(dir + "hopper_orientation_3.webp")) GTEST_SKIP() << "shared test data absent: " << dir;
  for (int n : {3, 5, 7}) {
    SCOPED_TRACE(n);
    const std::string path = dir + "hopper_orientation_" + std::to_string(n) + ".webp";
    ASSERT_EQ(Decode(path, 1, 0, 1), 1);
    EXPECT_EQ(store_->UprightTurn, RotateForExifOrientation(n));
    ASSERT_EQ(Decode(path, 1, 0, 0), 1);
    EXPECT_EQ(store_->UprightTurn, 0);
  }
}

// The readers take the rest of a file on their worker through a descriptor
// of its own; a stream over bytes in memory has none and is read at once.
// Either way the same picture shows.
TEST_F(PhotoTest, PhotosFromDiskAndFromMemoryShowAlike) {
  const std::string files[] = {"heif-suite/data/pillow_heif/tests/images/heif/zPug_3.heic",
                               "avif-suite/data/av1-avif/testFiles/Link-U/kimono.rotate270.avif",
                               "webp-suite/data/pillow/Tests/images/hopper_orientation_3.webp",
                               "jxl-suite/data/jxl-testdata/jxl/blending/cropped_traffic_light.jxl"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::ifstream in(PeersDir() + file, std::ios::binary);
    if (!in) GTEST_SKIP() << "shared test data absent: " << PeersDir() + file;
    // Registered under the path the decode resolves it to.
    const std::string path = std::filesystem::canonical(PeersDir() + file).string();
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(Decode(path), 1);
    ASSERT_FALSE(IsPlaceholder(*store_));
    const std::vector<Rgb> fromDisk = Screen(*store_);
    SetMemoryFile(path, bytes.data(), bytes.size());
    const int decoded = Decode(path);
    RemoveMemoryFile(path);
    ASSERT_EQ(decoded, 1);
    EXPECT_TRUE(Screen(*store_) == fromDisk) << "the bytes from memory show another picture";
  }
}

// A mouse move while a library decodes a large photo ends the wait at the
// next poll; the decode goes on and its result is freed on the worker. The
// suite's 12-megapixel HEIC, or PIVORA_LARGE_HEIC (a 48-megapixel one, say).
TEST_F(PhotoTest, MouseMoveDuringALargeDecodeEndsTheWaitAtOnce) {
  const char* large = std::getenv("PIVORA_LARGE_HEIC");
  const std::string path =
      large && *large ? large : PeersDir() + "heif-suite/data/pillow_heif/tests/images/heif_other/pug.heic";
  if (!std::ifstream(path)) GTEST_SKIP() << "shared test data absent: " << path;
  SetFreeSpaceOverride(0xFFFFFFFFu);
  gInputWatch.password.clear();
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  ASSERT_EQ(Decode(path), 1);
  const auto whole = Clock::now() - t0;
  ASSERT_FALSE(IsPlaceholder(*store_));

  gInputWatch.ReferencePoint = POINT{0, 0};
  PostMessage(nullptr, WM_MOUSEMOVE, 0, MAKELONG(400, 300));
  const auto t1 = Clock::now();
  EXPECT_EQ(Decode(path), 0);
  const auto abandoned = Clock::now() - t1;
  EXPECT_TRUE(IsPlaceholder(*store_));
  MSG msg;
  bool closing = false;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) closing = closing || msg.message == WM_CLOSE;
  EXPECT_TRUE(closing) << "the window is asked to close";
  // Within 50 ms, or a tenth of the whole decode on a machine loaded beyond that.
  const auto bound = std::max<Clock::duration>(std::chrono::milliseconds(50), whole / 10);
  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  std::printf("  whole decode %ld ms, ended by input after %ld ms\n", static_cast<long>(ms(whole)),
              static_cast<long>(ms(abandoned)));
  EXPECT_LT(abandoned, bound);
}

// Valid AVIF files that libheif 1.15 refuses show through libavif: a 10-bit
// picture with irot and imir (turned and mirrored by the store, as its
// boxes say: 90 degrees anti-clockwise, then top and bottom exchanged, which
// is EXIF orientation 5), and one whose meta box runs to the end of the file
// (size 0).
TEST_F(PhotoTest, AvifFilesLibheifRefusesShowThroughLibavif) {
  struct Case {
    const char* file;
    int width, height;
    int16_t upright;
  };
  const Case cases[] = {
      {"avif-suite/data/crabbyavif/tests/data/gainmap_oriented.avif", 12, 34, RotateForExifOrientation(5)},
      {"avif-suite/data/crabbyavif/tests/data/draw_points_idat_metasize0.avif", 33, 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = PeersDir() + c.file;
    if (!std::ifstream(path)) GTEST_SKIP() << "shared test data absent: " << path;
    ASSERT_EQ(Decode(path), 1);
    ASSERT_FALSE(IsPlaceholder(*store_));
    EXPECT_EQ(store_->width, std::max(c.width, 16));  // the store keeps at least 16 a side
    EXPECT_EQ(store_->height, std::max(c.height, 16));
    EXPECT_EQ(store_->UprightTurn, c.upright);
  }
}

}  // namespace
