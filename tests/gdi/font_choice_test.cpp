// The font file a face name gets: the pinned family even when fontconfig
// ranks another font first or a newer copy of the family is installed, and
// fontconfig's own match when the family is missing. Each case makes a
// fontconfig configuration of its own in a temporary folder and makes it
// the current one until the case ends.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdi_test_util.h"
#include "platform/gdi/gdi_internal.h"

namespace fs = std::filesystem;

namespace {

std::string FileOf(const char* faceName) {
  HFONT font = CreateFont(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, faceName);
  const std::string path = As<FontObject>(font, ObjectKind::Font)->filePath;
  DeleteObject(font);
  return path;
}

std::string FamilyOfFile(const std::string& path) {
  int count = 0;
  FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
  FcChar8* family = nullptr;
  std::string name;
  if (face && FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch)
    name = reinterpret_cast<const char*>(family);
  if (face) FcPatternDestroy(face);
  return name;
}

// Fontconfig's first choice for a face name: a property of it, or "".
std::string BestMatch(const char* faceName, const char* property) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(faceName));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* value = nullptr;
  std::string text;
  if (match && FcPatternGetString(match, property, 0, &value) == FcResultMatch)
    text = reinterpret_cast<const char*>(value);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return text;
}

// Adds one to the font version in the head table of a TrueType file.
bool RaiseFontVersion(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  in.close();
  auto u32 = [&bytes](size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
  };
  if (bytes.size() < 12) return false;
  const size_t tables = size_t(bytes[4]) << 8 | bytes[5];
  for (size_t i = 0; i < tables && 12 + 16 * i + 16 <= bytes.size(); ++i) {
    const size_t record = 12 + 16 * i;
    if (std::memcmp(&bytes[record], "head", 4) != 0) continue;
    const size_t revision = size_t(u32(record + 8)) + 4;
    if (revision + 4 > bytes.size()) return false;
    const uint32_t raised = u32(revision) + 0x10000;
    for (int b = 0; b < 4; ++b) bytes[revision + b] = uint8_t(raised >> (24 - 8 * b));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return true;
  }
  return false;
}

class FontChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pivora-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(fonts());
    previous_ = FcConfigReference(nullptr);  // the system's configuration
    ASSERT_NE(previous_, nullptr);
    // The system font is made once per process: make it now, from the
    // system's fonts, not from a folder this case removes.
    ReleaseDC(nullptr, GetDC(nullptr));
  }
  void TearDown() override {
    if (previous_) {
      FcConfigSetCurrent(previous_);
      FcConfigDestroy(previous_);
    }
    fs::remove_all(dir_);
  }

  fs::path fonts() const { return dir_ / "fonts"; }

  // Makes current a configuration of the fonts folder, the system's own
  // configuration before it when asked, and `rules` after.
  void UseConfig(bool withSystem, const std::string& rules) {
    FcChar8* system = withSystem ? FcConfigFilename(nullptr) : nullptr;
    ASSERT_TRUE(system || !withSystem) << "no system configuration to include";
    std::ofstream conf(dir_ / "fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
         << "<cachedir>" << (dir_ / "cache").string() << "</cachedir>\n";
    if (system) conf << "<include>" << reinterpret_cast<const char*>(system) << "</include>\n";
    conf << "<dir>" << fonts().string() << "</dir>\n" << rules << "</fontconfig>\n";
    conf.close();
    if (system) FcStrFree(system);
    FcConfig* config = FcConfigCreate();
    ASSERT_TRUE(FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>((dir_ / "fonts.conf").c_str()), FcTrue));
    ASSERT_TRUE(FcConfigSetCurrent(config));
    FcConfigDestroy(config);  // the current configuration holds it now
  }

  fs::path dir_;
  FcConfig* previous_ = nullptr;
};

// Every name the table holds, with a strong alias sending it to a font of
// another family, as a font package that claims Courier does.
TEST_F(FontChoice, PinnedFamilyWinsOverFontconfigsFirstChoice) {
  struct Case {
    const char* faceName;
    const char* family;
  };
  const Case cases[] = {{"Courier", "Liberation Mono"}, {"courier new", "Liberation Mono"},
                        {"Helv", "Liberation Sans"},    {"MS Sans Serif", "Liberation Sans"},
                        {"System", "Liberation Sans"}};
  std::vector<std::string> before;
  std::string rules;
  for (const Case& c : cases) {
    before.push_back(FileOf(c.faceName));
    EXPECT_EQ(FamilyOfFile(before.back()), c.family) << c.faceName;
    rules += std::string("<match target=\"pattern\"><test name=\"family\"><string>") +
             c.faceName + "</string></test><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
             "<string>Liberation Serif</string></edit></match>\n";
  }
  UseConfig(true, rules);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].faceName);
    ASSERT_EQ(BestMatch(cases[i].faceName, FC_FAMILY), "Liberation Serif") << "the alias took no effect";
    EXPECT_EQ(FileOf(cases[i].faceName), before[i]);
  }
}

// Two packages can carry one family drawn differently; fontconfig prefers
// the newer, the program keeps the one it had.
TEST_F(FontChoice, NewerCopyOfTheFamilyChangesNothing) {
  const std::string pinned = FileOf("Courier");
  ASSERT_EQ(FamilyOfFile(pinned), "Liberation Mono");
  const fs::path newer = fonts() / "LiberationMono-Newer.ttf";
  fs::copy_file(pinned, newer);
  ASSERT_TRUE(RaiseFontVersion(newer));
  UseConfig(true, "");
  ASSERT_EQ(BestMatch("Liberation Mono", FC_FILE), newer.string()) << "fontconfig should prefer the newer copy";
  EXPECT_EQ(FileOf("Courier"), pinned);
}

// Without the pinned family fontconfig's match still gives a font, here the
// only one there is, and text is measured with it.
TEST_F(FontChoice, FontconfigsMatchServesWhenTheFamilyIsMissing) {
  const fs::path only = fonts() / "only.ttf";
  fs::copy_file(FileOf("Helv"), only);
  UseConfig(false, "");
  for (const char* faceName : {"Courier", "Courier New", "Nonesuch"}) {
    SCOPED_TRACE(faceName);
    EXPECT_EQ(FileOf(faceName), only.string());
  }
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFont(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier");
  HGDIOBJ old = SelectObject(dc, font);
  EXPECT_GT(LOWORD(GetTextExtent(dc, "Courier", 7)), 0);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
}

}  // namespace
