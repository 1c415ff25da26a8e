// Whole screens of the show, drawn by the real program on the headless
// backend (one picture, DelayTime 0, --quit-after=1), compared by checksum of
// their pixels with the goldens: NAME.png to look at, checksums.txt to match.
// PIVORA_REBUILD_GOLDENS=1 (rebuild.sh) writes them anew instead. In the
// sanitizer build lsan.supp leaves out fontconfig's process-long cache.
//
// Fixtures in tests/data/show: comment3.jpg (320x240 colour JPEG with a
// three-line comment) and palette.bmp (256x192 RLE8 palette picture) are
// copies of samples/dusk_comment.jpg and samples/shapes_rle8.bmp;
// small24.bmp is `convert samples/dusk_24bit.bmp -resize 96x72
// -type truecolor BMP3:small24.bmp`. photo4000.jpg is made here (MakePhoto).
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "support/exif_jpeg.h"

namespace fs = std::filesystem;

namespace {

// An RGB JPEG of w x h whose pixel (x, y) the function fills.
template <typename Pixel>
void WriteRgbJpeg(const fs::path& path, int w, int h, int quality, Pixel pixel) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c{};
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = w, c.image_height = h, c.input_components = 3, c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(3 * w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pixel(x, y, &row[3 * x]);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

// A 4000 x 3000 photo-like JPEG: colour ramps, a zone plate (rings whose
// spacing shrinks to 2 pixels at its edge, so they meet a shrunk screen at
// every frequency and phase), a one-pixel checkerboard and a grid of
// two-pixel lines.
void MakePhoto(const fs::path& path) {
  constexpr int kW = 4000, kH = 3000, kCx = 1500, kCy = 1500, kRadius = 1000;
  WriteRgbJpeg(path, kW, kH, 92, [&](int x, int y, JSAMPLE* p) {
    p[0] = static_cast<JSAMPLE>(60 + 150 * x / kW), p[1] = static_cast<JSAMPLE>(40 + 120 * y / kH);
    p[2] = static_cast<JSAMPLE>(200 - 120 * (x + y) / (kW + kH));
    const double dx = x - kCx, dy = y - kCy, r2 = dx * dx + dy * dy;
    if (r2 < double(kRadius) * kRadius) {
      // Phase pi r^2 / 2000: a local period of 2000 / r pixels, 2 at the edge.
      const auto v = static_cast<JSAMPLE>(127.5 + 127.5 * std::cos(3.14159265358979 * r2 / 2000.0));
      p[0] = p[1] = p[2] = v;
    } else if (x >= 3000 && x < 3800 && y >= 300 && y < 1100) {
      p[0] = p[1] = p[2] = (x + y) % 2 ? 255 : 0;
    } else if (x >= 3000 && x < 3800 && y >= 1500 && y < 2700 && (x % 24 < 2 || y % 24 < 2)) {
      p[0] = p[1] = p[2] = 16;
    }
  });
}

const fs::path kDataDir = fs::path(PIVORA_SOURCE_DIR) / "tests/data/show";

// Two pictures for a fade: the colour photo, then the palette picture.
void MakeTwoPictures(const fs::path& path) {
  fs::copy_file(kDataDir / "comment3.jpg", path);
  fs::copy_file(kDataDir / "palette.bmp", path.parent_path() / "b.bmp");
}

// The colour photo taken on 24 December 2025, in a folder under the root.
void MakeDatedPhoto(const fs::path& path) { WriteJpegWithDate(kDataDir / "comment3.jpg", path, "2025:12:24 18:30:00"); }

// A 120 x 200 portrait JPEG: a sky-to-grass ramp with a red square.
void MakePortrait(const fs::path& path) {
  WriteRgbJpeg(path, 120, 200, 95, [](int x, int y, JSAMPLE* p) {
    const bool square = x >= 40 && x < 80 && y >= 70 && y < 110;
    p[0] = square ? 230 : static_cast<JSAMPLE>(80 + y / 4);
    p[1] = square ? 30 : static_cast<JSAMPLE>(180 - y / 3);
    p[2] = square ? 30 : static_cast<JSAMPLE>(240 - y);
  });
}

struct GoldenCase {
  const char* name;
  const char* picture;  // in tests/data/show, or "" for none
  int depth;
  const char* settings;  // extra INI lines, "Key=Value" separated by ';'
  const char* size = "320x240";
  void (*make)(const fs::path&) = nullptr;  // makes the picture instead of copying it
  const char* sameAs = nullptr;  // another case's golden this screen must match
  const char* frame = "0001";    // the frame compared (NNNN-fKK: between two pictures)
  const char* args = "";         // further launcher options
  int quitAfter = 1;
};

// The transitions, caption and fill all on: at 1, 4 and 8 bits they change nothing.
#define EFFECTS_ON "Transition=1;Caption=3;Background=1"

// Default settings follow the depth: 1 and 4 bits dither, 8 bits uses the
// palette, 16 and 24 bits draw directly; AutoScale is 0 unless set here.
const GoldenCase kCases[] = {
    {"d1_colour_photo_monochrome", "comment3.jpg", 1, "AutoScale=1"},
    {"d1_palette_picture_monochrome", "palette.bmp", 1, "AutoScale=1"},
    {"d4_colour_photo_dithered", "comment3.jpg", 4, "AutoScale=1"},
    {"d4_palette_picture_dithered", "palette.bmp", 4, "AutoScale=1"},
    {"d4_palette_picture_direct_no_dither", "palette.bmp", 4, "AutoScale=1;DitherDisplay=0"},
    {"d8_palette_picture_device_bitmap", "palette.bmp", 8, "AutoScale=1"},
    // The JPEG reader quantizes to the palette on an 8-bit display.
    {"d8_jpeg_quantized_device_bitmap", "comment3.jpg", 8, "AutoScale=1"},
    {"d8_colour_triples_dithered", "small24.bmp", 8, "AutoScale=1"},
    {"d8_colour_triples_monochrome", "small24.bmp", 8, "AutoScale=1;ColorDisplay=0"},
    {"d16_colour_photo_direct", "comment3.jpg", 16, "AutoScale=1"},
    {"d16_palette_picture_direct", "palette.bmp", 16, "AutoScale=1"},
    {"d24_colour_photo_direct", "comment3.jpg", 24, "AutoScale=1"},
    {"d24_palette_picture_direct", "palette.bmp", 24, "AutoScale=1"},
    {"d24_small_own_size_black_border", "small24.bmp", 24, "AutoScale=0;WhiteBorder=0"},
    {"d24_small_own_size_white_border", "small24.bmp", 24, "AutoScale=0;WhiteBorder=1"},
    {"d24_small_scaled_white_border", "small24.bmp", 24, "AutoScale=1;WhiteBorder=1"},
    {"d24_three_comment_lines", "comment3.jpg", 24, "AutoScale=0;ShowComments=1"},
    {"d8_three_comment_lines_white_border", "comment3.jpg", 8, "AutoScale=0;ShowComments=1;WhiteBorder=1"},
    // No picture: the placeholder and the line that names the empty folder.
    {"d24_empty_list_line", "", 24, "RootDirectory=C:\\no\\such\\folder"},
    // A 4000 x 3000 photo on a 1920 x 1080 screen: kept 1000 x 750 by the
    // fixed limits and shown at that size, or kept 2000 x 1500 (decoded at
    // half scale) and fitted, area-filtered, to 1441 x 1081.
    {"d24_photo_4000x3000_fixed_limits", "photo4000.jpg", 24, "FullResolution=0", "1920x1080", MakePhoto},
    {"d24_photo_4000x3000_full_resolution", "photo4000.jpg", 24, "FullResolution=1", "1920x1080", MakePhoto},
    {"d1_colour_photo_effects_on", "comment3.jpg", 1, "AutoScale=1;" EFFECTS_ON, "320x240", nullptr,
     "d1_colour_photo_monochrome"},
    {"d4_colour_photo_effects_on", "comment3.jpg", 4, "AutoScale=1;" EFFECTS_ON, "320x240", nullptr,
     "d4_colour_photo_dithered"},
    {"d8_jpeg_effects_on", "comment3.jpg", 8, "AutoScale=1;" EFFECTS_ON, "320x240", nullptr,
     "d8_jpeg_quantized_device_bitmap"},
    {"d8_colour_triples_effects_on", "small24.bmp", 8, "AutoScale=1;Transition=2;Caption=2;Background=1", "320x240",
     nullptr, "d8_colour_triples_dithered"},
    {"d8_comment_lines_effects_on", "comment3.jpg", 8, "AutoScale=0;ShowComments=1;WhiteBorder=1;" EFFECTS_ON,
     "320x240", nullptr, "d8_three_comment_lines_white_border"},
    // A cross-fade from the photo to the palette picture whose clock moves 500
    // ms a frame: the frames at 0, 50 and 100% of its second.
    {"d24_fade_0_percent", "a.jpg", 24, "AutoScale=1;FullResolution=0;Transition=1;TransitionTime=1000", "320x240",
     MakeTwoPictures, nullptr, "0002-f00", "--fade-clock=500", 2},
    {"d24_fade_50_percent", "a.jpg", 24, "AutoScale=1;FullResolution=0;Transition=1;TransitionTime=1000", "320x240",
     MakeTwoPictures, nullptr, "0002-f01", "--fade-clock=500", 2},
    {"d24_fade_100_percent", "a.jpg", 24, "AutoScale=1;FullResolution=0;Transition=1;TransitionTime=1000", "320x240",
     MakeTwoPictures, nullptr, "0002", "--fade-clock=500", 2},
    // The photo moving for its 2 seconds, its clock 500 ms a frame: the
    // first frame (as fitted) and the one at the end (115%, panned).
    {"d24_ken_burns_start", "comment3.jpg", 24, "AutoScale=1;FullResolution=1;Transition=2;TransitionTime=0;DelayTime=2",
     "320x240", nullptr, nullptr, "0002-f00", "--fade-clock=500", 2},
    {"d24_ken_burns_end", "comment3.jpg", 24, "AutoScale=1;FullResolution=1;Transition=2;TransitionTime=0;DelayTime=2",
     "320x240", nullptr, nullptr, "0002-f04", "--fade-clock=500", 2},
    // The date taken (as the C locale writes it), the folder and the file name.
    {"d24_caption_date_folder_name", "Holidays/dusk.jpg", 24, "AutoScale=1;FullResolution=0;Caption=3", "480x270",
     MakeDatedPhoto},
    {"d24_blurred_fill_portrait", "portrait.jpg", 24, "AutoScale=1;FullResolution=0;Background=1", "480x270",
     MakePortrait},
};

const fs::path kGoldenDir = fs::path(PIVORA_SOURCE_DIR) / "tests/golden";

// FNV-1a over width, height and the RGB bytes; empty when unreadable.
std::string PixelChecksum(const fs::path& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return "";
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return "";
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (uint32_t v : {image.width, image.height})
    for (int i = 0; i < 4; ++i) mix(static_cast<uint8_t>(v >> (8 * i)));
  for (uint8_t b : pixels) mix(b);
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::map<std::string, std::string> ReadChecksums() {
  std::map<std::string, std::string> sums;
  std::ifstream in(kGoldenDir / "checksums.txt");
  std::string name, sum;
  while (in >> name >> sum) sums[name] = sum;
  return sums;
}

void WriteChecksums(const std::map<std::string, std::string>& sums) {
  std::ofstream out(kGoldenDir / "checksums.txt");
  for (const auto& [name, sum] : sums) out << name << ' ' << sum << '\n';
}

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pivora-golden-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
  }
  void TearDown() override { fs::remove_all(work_); }

  // Runs the program on the one picture; answers the path of its screen.
  fs::path Show(const GoldenCase& c) {
    const fs::path home = work_ / "home", pictures = work_ / "pictures", run = work_ / "run";
    for (const fs::path& d : {home, pictures, run, work_ / "frames"}) fs::create_directories(d);
    if (c.make) {
      fs::create_directories((pictures / c.picture).parent_path());
      c.make(pictures / c.picture);
    }
    else if (*c.picture) fs::copy_file(kDataDir / c.picture, pictures / c.picture);
    std::ofstream ini(home / "Pivora.INI");
    ini << "[Pivora]\r\n";
    if (std::string(c.settings).find("DelayTime=") == std::string::npos) ini << "DelayTime=0\r\n";
    if (!std::string(c.settings).starts_with("RootDirectory=")) ini << "RootDirectory=" << pictures.string() << "\r\n";
    std::stringstream extra(c.settings);
    for (std::string line; std::getline(extra, line, ';');) ini << line << "\r\n";
    ini.close();
    // The one-time legacy import would blank RootDirectory; mark it done.
    std::ofstream(home / "REG.DAT") << "PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n";
    fs::permissions(home / "REG.DAT", fs::perms::owner_read | fs::perms::owner_write);
    std::ostringstream command;
    command << "cd '" << run.string() << "' && timeout 60 env LC_ALL=C LSAN_OPTIONS=suppressions='" << (kGoldenDir / "lsan.supp").string()
            << "' PATH='" << run.string() << "' PIVORA_HOME='"
            << home.string() << "' '" << PIVORA_BINARY_DIR << "/src/pivora' --backend=headless --size=" << c.size << " --depth="
            << c.depth << " --frames='" << (work_ / "frames").string() << "' --quit-after=" << c.quitAfter << ' '
            << c.args << " /s";
    EXPECT_EQ(std::system(command.str().c_str()), 0) << command.str();
    return work_ / "frames" / (std::string(c.frame) + ".png");
  }

  fs::path work_;
};

TEST_P(GoldenTest, ScreenMatchesTheGolden) {
  const GoldenCase& c = GetParam();
  const fs::path frame = Show(c);
  const std::string actual = PixelChecksum(frame);
  ASSERT_FALSE(actual.empty()) << "no readable screen at " << frame;
  const std::string goldenName = c.sameAs ? c.sameAs : c.name;
  const fs::path golden = kGoldenDir / (goldenName + ".png");
  if (c.sameAs) {
    const auto sums = ReadChecksums();
    ASSERT_EQ(sums.count(goldenName), 1u);
    EXPECT_EQ(actual, sums.at(goldenName)) << c.name << ": the screen differs from " << goldenName;
    return;
  }
  if (std::getenv("PIVORA_REBUILD_GOLDENS")) {
    fs::copy_file(frame, golden, fs::copy_options::overwrite_existing);
    auto sums = ReadChecksums();
    sums[c.name] = actual;
    WriteChecksums(sums);
    return;
  }
  const auto sums = ReadChecksums();
  ASSERT_EQ(sums.count(c.name), 1u) << "no checksum for " << c.name << "; run tests/golden/rebuild.sh";
  EXPECT_EQ(PixelChecksum(golden), sums.at(c.name)) << golden << " does not match checksums.txt";
  if (actual != sums.at(c.name)) {
    const fs::path kept = fs::temp_directory_path() / (std::string("pivora-golden-") + c.name + ".png");
    fs::copy_file(frame, kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << c.name << ": screen differs from the golden; it is kept at " << kept;
  }
}

// Read as RGB bytes; empty when unreadable.
std::vector<uint8_t> RgbOf(const fs::path& png, long* width = nullptr, long* height = nullptr) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  if (width) *width = image.width;
  if (height) *height = image.height;
  return pixels;
}

// The rectangle of the screen that is not black border, as "WxH".
std::string PictureExtent(const fs::path& png) {
  long width = 0, height = 0;
  const std::vector<uint8_t> pixels = RgbOf(png, &width, &height);
  if (pixels.empty()) return "unreadable";
  long left = width, right = -1, top = height, bottom = -1;
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) {
      const uint8_t* p = &pixels[3 * (y * width + x)];
      if (p[0] + p[1] + p[2] == 0) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  return std::to_string(right - left + 1) + "x" + std::to_string(bottom - top + 1);
}

// A photo fills the screen's height unless the old fixed store is asked for
// (laid out 1441 x 1081, of which the screen holds 1080 rows).
TEST_F(GoldenTest, LargePhotoFillsTheScreenByDefault) {
  for (const auto& [settings, extent] : {std::pair{"", "1441x1080"}, std::pair{"FullResolution=0", "1000x750"}}) {
    SCOPED_TRACE(settings);
    EXPECT_EQ(PictureExtent(Show(GoldenCase{"", "photo4000.jpg", 24, settings, "1920x1080", MakePhoto})), extent);
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
}

// The goldens of the fade: at 0% the screen before, at 100% the picture
// alone, and half way every byte the mean of the two within 1.
TEST(FadeGoldens, HalfWayIsTheMeanOfTheEnds) {
  const auto start = RgbOf(kGoldenDir / "d24_fade_0_percent.png"), half = RgbOf(kGoldenDir / "d24_fade_50_percent.png"),
             end = RgbOf(kGoldenDir / "d24_fade_100_percent.png");
  ASSERT_FALSE(start.empty());
  ASSERT_EQ(start.size(), half.size());
  ASSERT_EQ(start.size(), end.size());
  ASSERT_NE(start, end);
  int worst = 0;
  for (size_t i = 0; i < half.size(); ++i) worst = std::max(worst, std::abs(2 * half[i] - start[i] - end[i]));
  EXPECT_LE(worst, 2);
}

INSTANTIATE_TEST_SUITE_P(Screens, GoldenTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
