// CMYK JPEGs with ColorProfiles=1 are converted to sRGB in true colour as
// lcms2's own jpgicc converts them: through their embedded CMYK profile, or
// the standard CMYK profile when they have none; Adobe's inverted CMYK, plain
// CMYK and YCCK alike. The files are made here, of flat 16 x 16 blocks, so
// that jpgicc's own JPEG output (quality 100) keeps its colours.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>

#include "decode/colour/conversion.h"
#include "decode/decode.h"
#include "jpeg_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// CMYK to Lab through a made-up press: each ink takes away its share of
// red, green or blue light, black of all three, and cyan a little green.
void PressToLab(const cmsUInt16Number in[], cmsFloat64Number lab[3]) {
  static cmsHTRANSFORM toLab = [] {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile(), labProfile = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_DBL, labProfile, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCloseProfile(srgb);
    cmsCloseProfile(labProfile);
    return t;
  }();
  const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
  const double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - 0.2 * c) * (1 - k), (1 - y) * (1 - k)};
  cmsCIELab out;
  cmsDoTransform(toLab, rgb, &out, 1);
  lab[0] = out.L, lab[1] = out.a, lab[2] = out.b;
}

cmsInt32Number Sample(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  cmsFloat64Number lab[3];
  PressToLab(in, lab);
  const cmsCIELab value = {lab[0], lab[1], lab[2]};
  cmsFloat2LabEncoded(out, &value);
  return TRUE;
}

// A CMYK input profile of that press: one 9-point table to Lab.
Bytes PressProfile() {
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 2.1);
  cmsSetDeviceClass(p, cmsSigInputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(table, Sample, nullptr, 0);
  cmsPipelineInsertStage(lut, cmsAT_BEGIN, table);
  cmsWriteTag(p, cmsSigAToB0Tag, lut);
  cmsPipelineFree(lut);
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", "Test press");
  cmsWriteTag(p, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(p, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(p, bytes.data(), &size);
  cmsCloseProfile(p);
  return bytes;
}

enum class Coding { AdobeInverted, Plain, Ycck };

// Flat 16 x 16 blocks, each another mix of inks, inverted as Adobe's
// programs write CMYK.
void InvertedInks(int x, int y, uint8_t cmyk[4]) {
  const int b = y / 16 * 8 + x / 16;
  const uint8_t ink[4] = {static_cast<uint8_t>(b * 37 % 256), static_cast<uint8_t>(b * 71 % 256),
                          static_cast<uint8_t>(b * 113 % 256), static_cast<uint8_t>(b % 4 * 60)};
  for (int k = 0; k < 4; ++k) cmyk[k] = static_cast<uint8_t>(255 - ink[k]);
}
void PlainInks(int x, int y, uint8_t cmyk[4]) {
  InvertedInks(x, y, cmyk);
  for (int k = 0; k < 4; ++k) cmyk[k] = static_cast<uint8_t>(255 - cmyk[k]);
}

// 128 x 64 of those blocks at quality 100.
Bytes CmykJpeg(Coding coding, const Bytes& icc) {
  JpegRecipe recipe;
  recipe.width = 128;
  recipe.height = 64;
  recipe.kind = JpegKind::Cmyk;
  recipe.quality = 100;
  recipe.ycck = coding == Coding::Ycck;
  recipe.adobeMarker = coding != Coding::Plain;
  recipe.icc = icc;
  recipe.cmykPixel = coding == Coding::Plain ? PlainInks : InvertedInks;
  return MakeJpeg(recipe);
}

// A JPEG decoded to RGB by the library alone.
bool DecodeRgb(const std::string& path, int* width, int* height, Bytes* rgb) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  jpeg_decompress_struct d{};
  jpeg_error_mgr errors;
  d.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  *width = static_cast<int>(d.output_width);
  *height = static_cast<int>(d.output_height);
  rgb->resize(static_cast<size_t>(*width) * *height * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = rgb->data() + static_cast<size_t>(d.output_scanline) * *width * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  return true;
}

class CmykColour : public JpegTest {};

TEST_F(CmykColour, MatchesJpgiccWithinTwo) {
  if (std::system("command -v jpgicc >/dev/null 2>&1") != 0) GTEST_SKIP() << "jpgicc (liblcms2-utils) is not installed";
  const bool standard = std::filesystem::exists(kStandardCmykProfile);
  const Bytes press = PressProfile();
  struct Case {
    const char* name;
    Coding coding;
    bool embedded;
  } cases[] = {
      {"Adobe's inverted CMYK, its own profile", Coding::AdobeInverted, true},
      {"plain CMYK, its own profile", Coding::Plain, true},
      {"YCCK, its own profile", Coding::Ycck, true},
      {"Adobe's inverted CMYK, no profile: the standard one", Coding::AdobeInverted, false},
  };
  Settings settings = TrueColourSettings();
  settings.ColorProfiles = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.embedded && !standard) {
      std::printf("  skipped: %s is not installed\n", kStandardCmykProfile);
      continue;
    }
    const std::string in = root + "/cmyk.jpg", out = root + "/srgb.jpg";
    WriteBytes(in, CmykJpeg(c.coding, c.embedded ? press : Bytes()));
    const std::string command = std::string("jpgicc -q100 ") + (c.embedded ? "" : "-i " + std::string(kStandardCmykProfile) + " ") +
                                in + " " + out + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int width = 0, height = 0;
    Bytes want;
    ASSERT_TRUE(DecodeRgb(out, &width, &height, &want));
    ASSERT_EQ(Decode(in, settings), 1);
    ASSERT_EQ(store->width, width);
    ASSERT_EQ(store->height, height);
    ASSERT_EQ(store->bytesPerPixel, 3);  // true colour
    // Inside each block: its edges are where two codings' up-sampling of
    // chroma may meet a neighbour differently.
    int worst = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < 3 && x % 16 >= 2 && x % 16 < 14 && y % 16 >= 2 && y % 16 < 14; ++k)
          worst = std::max(worst, std::abs(store->rows[y][3 * x + 2 - k] - want[(static_cast<size_t>(y) * width + x) * 3 + k]));
    std::printf("  %s: at most %d from jpgicc\n", c.name, worst);
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
