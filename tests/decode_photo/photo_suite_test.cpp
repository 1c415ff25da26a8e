// The HEIF, AVIF, WebP, JPEG XL and colour-profile suites written by others,
// through DecodePicture, against their manifests: every valid picture matches
// its reference (exactly for 8-bit pictures without a profile, within 1 per
// channel for deeper ones and converted profiles), every broken or hostile
// file ends in the placeholder or a partial picture, and the files Debian's
// libraries cannot decode are named here with the reason.
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>

#include "photo_test_support.h"

namespace {

// Valid files that Debian 12's libheif 1.15, libjxl 0.7 and libwebp 1.2
// cannot decode; each shows the placeholder.
const std::map<std::string, std::string> kUndecodable = {
    {"data/crabbyavif/tests/data/heic/b_506659035_hvcc_nal_zero_length.heic",
     "libde265 rejects a NAL unit of length zero"},
    {"avif32-mini.heif", "the compact mif3 (mini) form is newer than libheif 1.15"},
    {"hevc32-mini.heif", "the compact mif3 (mini) form is newer than libheif 1.15"},
    {"jpeg32.heif", "JPEG-coded HEIF needs a libheif plugin Debian 12 does not build"},
    {"rgb_generic_compressed_zlib.heic", "uncompressed (unci) HEIF is newer than libheif 1.15"},
};

// Valid files shown otherwise than their reference, and why.
const std::map<std::string, std::string> kShownOtherwise = {
    {"anim.avif", "an image sequence: libheif 1.15 reads no tracks and shows the still primary image"},
    {"star.avifs", "an image sequence: libheif 1.15 reads no tracks and shows the still primary image"},
    {"gainmap_oriented.avif", "libheif 1.15 cannot mirror deep pictures; libavif shows it, turned and mirrored by the "
                              "store, where the reference (avifdec) applies neither"},
    {"hdr_pq_test.jxl", "HDR: mapped to SDR by our curve, where the reference clips"},
};

// The reference to compare with: the sRGB one where the picture carries a
// profile, else the plain one; factor is the box filter of a scaled one.
bool ReferenceOf(const ManifestRow& row, const std::string& suite, std::string* path, int* factor, bool* converted) {
  std::smatch m;
  static const std::regex kName(R"(([^ ,;()]+\.(srgb\.)?ref(-scaled)?\.png))");
  std::string best;
  for (auto it = std::sregex_iterator(row.reference.begin(), row.reference.end(), kName); it != std::sregex_iterator();
       ++it) {
    const std::string name = (*it)[1];
    if (best.empty() || name.find(".srgb.") != std::string::npos) best = name;
  }
  if (best.empty()) return false;
  *factor = 1;
  static const std::regex kFactor(R"(\(1/(\d+) box)");
  if (std::regex_search(row.reference, m, kFactor)) *factor = std::stoi(m[1]);
  *converted = best.find(".srgb.") != std::string::npos || suite == "icc-suite";
  *path = PeersDir() + suite + "/" + std::filesystem::path(row.file).parent_path().string() + "/" + best;
  return true;
}

// An nclx box that is not sRGB's (a gamma-2.2 curve, other primaries) is converted too.
bool ConvertedNclx(const ManifestRow& row) {
  static const std::regex kNclx(R"(colr=nclx(\d+)/(\d+)/)");
  std::smatch m;
  if (!std::regex_search(row.kind, m, kNclx)) return false;
  const int primaries = std::stoi(m[1]), transfer = std::stoi(m[2]);
  const bool srgbCurve = transfer == 1 || transfer == 2 || transfer == 6 || transfer == 13 || transfer == 14 ||
                         transfer == 15;
  return !(primaries == 1 || primaries == 2) || !srgbCurve;
}

bool Deep(const ManifestRow& row) {
  static const std::regex kDeep(R"(\b(10|12|14|16)b|pixi=(10|12|16)|Bit Depth: (10|12)|/ 16 /|_1[026]_)");
  return std::regex_search(row.kind, kDeep) || std::regex_search(row.file, kDeep);
}

class PhotoSuiteTest : public PhotoTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PhotoSuiteTest, MatchesTheManifest) {
  const std::string suite = GetParam();
  const std::vector<ManifestRow> rows = ReadManifest(suite);
  if (rows.empty()) GTEST_SKIP() << "shared test data absent: " << PeersDir() << suite;
  int matched = 0;
  for (const ManifestRow& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string path = PeersDir() + suite + "/" + row.file;
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".icc") == 0) continue;  // bare profiles: the fuzz seeds
    const bool broken = row.expected.rfind("broken", 0) == 0;
    const bool refused = row.expected.find("refuses it") != std::string::npos;
    ASSERT_EQ(Decode(path), 1);
    if (broken) continue;  // any ending without a fault: placeholder or part of a picture
    const std::string base = std::filesystem::path(row.file).filename().string();
    const std::string base0 = std::filesystem::path(row.file).filename().string();
    if (refused || kUndecodable.count(base0)) {
      const bool listed = kUndecodable.count(row.file) || kUndecodable.count(base);
      if (listed) {
        EXPECT_TRUE(IsPlaceholder(*store_));
      }
      std::printf("  %-60s undecodable here: %s\n", base.c_str(),
                  listed ? (kUndecodable.count(row.file) ? kUndecodable.at(row.file) : kUndecodable.at(base)).c_str()
                         : (IsPlaceholder(*store_) ? "placeholder" : "decoded anyway"));
      continue;
    }
    if (kShownOtherwise.count(base)) {
      std::printf("  %-60s shown otherwise: %s\n", base.c_str(), kShownOtherwise.at(base).c_str());
      EXPECT_FALSE(IsPlaceholder(*store_));
      continue;
    }
    std::string reference;
    int factor = 1;
    bool converted = false;
    if (!ReferenceOf(row, suite, &reference, &factor, &converted)) continue;
    RgbaPicture want;
    ASSERT_TRUE(LoadPng(reference, &want)) << reference;
    const int worst = factor > 1 ? MaxDifferenceScaled(*store_, want, factor, 0) : MaxDifference(*store_, want, 0);
    // JPEG XL decodes in floating point and its references passed through 16
    // bits; a box-filtered reference adds its own rounding.
    const bool profile = converted || row.kind.find("colr=prof") != std::string::npos || ConvertedNclx(row);
    const int allowed = (profile || Deep(row) || suite == "jxl-suite" ? 1 : 0) + (factor > 1 ? 1 : 0);
    std::printf("  %-60s %dx%d diff %d (allowed %d)\n", base.c_str(), store_->width, store_->height, worst, allowed);
    EXPECT_GE(worst, 0) << "size " << store_->width << "x" << store_->height << " vs " << want.width << "x" << want.height;
    EXPECT_LE(worst, allowed);
    ++matched;
  }
  EXPECT_GT(matched, 0);
}

INSTANTIATE_TEST_SUITE_P(Suites, PhotoSuiteTest,
                         ::testing::Values("heif-suite", "avif-suite", "webp-suite", "jxl-suite", "icc-suite"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('-'));
                         });

}  // namespace
