// What a photo file may claim and the catalogue must not believe: packets
// past the reader's bound, a flood of regions, regions that are no boxes,
// ratings and years out of range. Each is refused or clamped with one line.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/photo_files.h"
#include "catalogue/picture_facts.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

namespace {

struct Hostile {
  const char* name;
  std::string xmp;
  PhotoExif exif;
  const char* line;  // the one line expected; empty: none
  int faces;         // boxes kept
  int rating;
  bool dated;
};

std::string ManyRegions(int n) {
  std::vector<std::string> areas(static_cast<size_t>(n), Area("0.5", "0.5", "0.1", "0.1"));
  return XmpPacket("", areas);
}

std::vector<Hostile> Cases() {
  return {
      {"HugePacket", XmpPacket("5", {}) + std::string(10 << 20, ' '), {}, "XMP packet of", 0, kUnrated, false},
      // 100,000 regions take 17 MB, past the packet bound; a thousand fit and are cut short.
      {"HundredThousandRegions", ManyRegions(100000), {}, "XMP packet of", 0, kUnrated, false},
      {"ThousandRegions", ManyRegions(1000), {}, "left out", static_cast<int>(kMaxFaces), kUnrated, false},
      {"RegionOutside", XmpPacket("", {Area("3", "3", "0.5", "0.5")}), {}, "outside the picture", 0, kUnrated, false},
      {"RegionOverTheEdge", XmpPacket("", {Area("0.95", "0.5", "0.2", "0.2")}), {}, "clamped", 1, kUnrated, false},
      {"RegionNaN", XmpPacket("", {Area("nan", "0.5", "0.1", "0.1")}), {}, "not a number", 0, kUnrated, false},
      {"RegionNegative", XmpPacket("", {Area("0.5", "0.5", "-0.1", "0.1")}), {}, "of no size", 0, kUnrated, false},
      {"RegionInfinite", XmpPacket("", {Area("0.5", "0.5", "inf", "0.1")}), {}, "not a number", 0, kUnrated, false},
      {"NotAFace", XmpPacket("", {Area("0.5", "0.5", "0.1", "0.1")}, "Pet"), {}, "", 0, kUnrated, false},
      {"Rating99", XmpPacket("99", {}), {}, "XMP rating 99", 0, kUnrated, false},
      {"RatingMinus5", XmpPacket("-5", {}), {}, "XMP rating -5", 0, kUnrated, false},
      {"ExifRating99", "", {"", "", 0, 99}, "EXIF rating 99", 0, kUnrated, false},
      {"Year0", "", {"0000:07:14 10:00:00", "", 0, -1}, "", 0, kUnrated, false},
      {"Year9999", "", {"9999:07:14 10:00:00", "", 0, -1}, "date taken out of range", 0, kUnrated, false},
      {"OffsetOutOfRange", "", {"2019:07:14 10:00:00", "+23:00", 0, -1}, "", 0, kUnrated, true},
      {"Plain", XmpPacket("4", {Area("0.5", "0.1", "0.2", "0.1")}), {"2019:07:14 10:00:00", "", 0, -1}, "", 1, 4, true},
  };
}

void PrintTo(const Hostile& c, std::ostream* out) { *out << c.name; }

class HostileFactsTest : public ::testing::TestWithParam<Hostile> {};

}  // namespace

TEST_P(HostileFactsTest, RefusesOrClampsWithOneLine) {
  const Hostile& c = GetParam();
  const std::string home = MakeTempHome("hostile");
  ASSERT_FALSE(home.empty());
  const fs::path file = fs::path(home) / "photo.png";
  // Large packets go in a PNG's text chunk; a JPEG segment holds 64 KB at most.
  if (c.xmp.size() > 60000) WritePhotoPng(file, 600, 400, c.xmp);
  else WritePhotoJpeg(file, 600, 400, c.exif, c.xmp);
  PictureFacts facts;
  facts.size = static_cast<int64_t>(fs::file_size(file));
  std::string notes;
  ReadPictureFacts(file.string(), &facts, &notes);
  fs::remove_all(home);
  if (*c.line) {
    EXPECT_NE(notes.find(c.line), std::string::npos) << notes;
    EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 1) << notes;
  } else {
    EXPECT_EQ(notes, "");
  }
  EXPECT_EQ(facts.faces.size(), static_cast<size_t>(c.faces));
  for (const FaceBox& f : facts.faces) {
    EXPECT_GE(f.x, 0);
    EXPECT_GE(f.y, 0);
    EXPECT_GT(f.w, 0);
    EXPECT_GT(f.h, 0);
    EXPECT_LE(f.x + f.w, 1.0001f);
    EXPECT_LE(f.y + f.h, 1.0001f);
  }
  EXPECT_EQ(facts.rating, c.rating);
  EXPECT_EQ(facts.taken != kUnknownDate, c.dated);
  EXPECT_EQ(facts.offset, kNoOffset);
  EXPECT_EQ(facts.width, 600);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFactsTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });
