// UTF-8 text against FreeType itself: each expected character rendered by
// the test from the caption font's own file, or from the file fontconfig
// names for that character when the font has none, blended black on white
// at the advances the font gives, must be the very pixels TextOutUtf8 draws.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text_oracle.h"

namespace {

// The line as FreeType draws it, grey levels of a white screen.
std::vector<int> Expected(const std::u32string& text, bool* fellBack, int* width) {
  FT_Library library;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  int index = 0;
  const std::string own = FileFor("Liberation Sans", 'A', &index);
  FT_Face base = Open(library, own, index);
  EXPECT_NE(base, nullptr) << own;
  const int ascent = int((base->size->metrics.ascender + 32) >> 6);
  std::vector<int> grey = WhiteBox(kWidth);
  int pen = kLeft, right = kLeft;
  *fellBack = false;
  for (char32_t c : text) {
    FT_Face face = base;
    if (FT_Get_Char_Index(base, c) == 0) {
      int fallbackIndex = 0;
      face = Open(library, FileFor("sans-serif", c, &fallbackIndex), fallbackIndex);
      EXPECT_NE(face, nullptr) << "no installed font has U+" << std::hex << uint32_t(c);
      if (!face) continue;
      *fellBack = true;
    }
    FT_Load_Char(face, c, FT_LOAD_DEFAULT);
    const int advance = int((face->glyph->advance.x + 32) >> 6);
    FT_Load_Char(face, c, FT_LOAD_RENDER);
    Blend(&grey, face, pen, kTop + ascent, kWidth);
    pen += advance;
    right = pen;
    if (face != base) FT_Done_Face(face);
  }
  // The white box ends where the text does.
  for (int y = kTop; y < kTop + kCell; ++y)
    for (int x = right; x < kWidth; ++x) grey[size_t(y) * kWidth + x] = 0;
  *width = right - kLeft;
  FT_Done_Face(base);
  FT_Done_FreeType(library);
  return grey;
}

TEST(Utf8Text, EachCharacterDrawsItsOwnGlyph) {
  const struct {
    const char* name;
    std::string bytes;
    std::u32string characters;
    bool fallBack;  // some character comes from a font other than the caption's
  } cases[] = {
      {"accents", "Caf\xC3\xA9 M\xC3\xBCller.jpg", U"Caf\u00E9 M\u00FCller.jpg", false},
      {"japanese", "\xE5\xB1\xB1\xE7\x94\xB0\xE3\x81\x95\xE3\x82\x93 2026", U"\u5C71\u7530\u3055\u3093 2026", true},
      {"japanese date",
       "2026\xE5\xB9\xB4"
       "12\xE6\x9C\x88"
       "16\xE6\x97\xA5",
       U"2026\u5E7412\u670816\u65E5", true},
      {"ill-formed",
       "a\xFF"
       "b\xE3\x81"
       "c\xC0\xAF"
       "d",
       U"a\uFFFDb\uFFFDc\uFFFD\uFFFDd", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool fellBack = false;
    int width = 0;
    const std::vector<int> want = Expected(c.characters, &fellBack, &width);
    EXPECT_EQ(fellBack, c.fallBack);
    const std::vector<int> got = Drawn(c.bytes, &TextOutUtf8);
    EXPECT_EQ(Differences(got, want), 0);
    // The same bytes read one Latin-1 character each are other letters.
    EXPECT_GT(Differences(Drawn(c.bytes, &TextOut), want), 20);
    const DWORD extent = ExtentUtf8(c.bytes);
    EXPECT_EQ(HIWORD(extent), kCell);
    EXPECT_EQ(LOWORD(extent), width);
  }
}

// Arabic joins its letters: the line is HarfBuzz's shaping of the text in
// the font fontconfig gives for it, rendered by FreeType here, and it is not
// the letters' lone forms side by side.
TEST(Utf8Text, JoiningScriptIsShaped) {
  const std::string bytes = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";  // salaam
  const std::u32string characters = U"\u0633\u0644\u0627\u0645";
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  int index = 0;
  FT_Face face = Open(library, FileFor("sans-serif", characters[0], &index), index);
  ASSERT_NE(face, nullptr);
  ASSERT_NE(FT_Get_Char_Index(face, characters[0]), 0u) << "no installed font has Arabic letters";
  int base = 0;
  FT_Face own = Open(library, FileFor("Liberation Sans", 'A', &base), base);
  const int ascent = int((own->size->metrics.ascender + 32) >> 6);
  hb_font_t* font = hb_ft_font_create_referenced(face);
  hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, bytes.data(), int(bytes.size()), 0, int(bytes.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  int64_t pen = 0;
  for (unsigned i = 0; i < count; ++i) pen += pos[i].x_advance;
  const int right = kLeft + int((pen + 32) >> 6);
  std::vector<int> want = WhiteBox(right);
  pen = 0;
  for (unsigned i = 0; i < count; ++i) {
    ASSERT_EQ(FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_RENDER), 0);
    const int originX = kLeft + int((pen + pos[i].x_offset + 32) >> 6), dy = int((pos[i].y_offset + 32) >> 6);
    Blend(&want, face, originX, kTop + ascent - dy, right);
    pen += pos[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  FT_Done_Face(own);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  EXPECT_EQ(Differences(Drawn(bytes, &TextOutUtf8), want), 0);
  bool fellBack = false;
  int width = 0;
  EXPECT_GT(Differences(Expected(characters, &fellBack, &width), want), 20) << "the lone forms look the same";
}

}  // namespace
