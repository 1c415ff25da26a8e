// Lines that mix right-to-left and left-to-right text, against what FriBidi
// and HarfBuzz make of them here: FriBidi's levels and visual order, runs of
// one level and one font shaped by HarfBuzz in their own direction (right to
// left for odd levels), rendered by FreeType; and hostile runs of controls.
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "text_oracle.h"

namespace {

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool Steers(FriBidiCharType type, char32_t c) {
  return FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// The caption font's face for the character, else the one fontconfig falls
// back to, opened once per file.
class Faces {
 public:
  Faces() {
    FT_Init_FreeType(&library_);
    int index = 0;
    base_ = Get(FileFor("Liberation Sans", 'A', &index), index);
  }
  ~Faces() {
    for (auto& [file, face] : faces_) FT_Done_Face(face);
    FT_Done_FreeType(library_);
  }
  FT_Face base() const { return base_; }
  FT_Face For(char32_t c) {
    if (c < 0x20 || FT_Get_Char_Index(base_, c) != 0) return base_;
    int index = 0;
    FT_Face face = Get(FileFor("sans-serif", c, &index), index);
    return face && FT_Get_Char_Index(face, c) != 0 ? face : base_;
  }

 private:
  FT_Face Get(const std::string& file, int index) {
    const std::string key = file + "#" + std::to_string(index);
    auto found = faces_.find(key);
    if (found == faces_.end()) found = faces_.emplace(key, Open(library_, file, index)).first;
    return found->second;
  }
  FT_Library library_ = nullptr;
  FT_Face base_ = nullptr;
  std::map<std::string, FT_Face> faces_;
};

struct Glyph {
  FT_Face face;
  FT_UInt index;
  int x, y;
};

struct Oracle {
  std::u32string visual;  // the drawn characters left to right, mirrored where FriBidi mirrors
  std::vector<int> grey;
  int width = 0;
};

// HarfBuzz's glyphs for text[lo, hi) in the direction; a right-to-left run
// of letters that do not join must come out as FriBidi's mirrored characters.
void ShapeRun(FT_Face face, const std::u32string& text, size_t lo, size_t hi, bool rtl, int* pen,
              std::vector<Glyph>* out) {
  hb_font_t* font = hb_ft_font_create_referenced(face);
  hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data() + lo), int(hi - lo), 0, int(hi - lo));
  hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  const bool joins = hb_buffer_get_script(buffer) == HB_SCRIPT_ARABIC;
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  int64_t at = int64_t(*pen) << 6;
  for (unsigned i = 0; i < count; ++i) {
    const char32_t c = text[lo + info[i].cluster];
    FriBidiChar mirror = c;
    if (rtl) fribidi_get_mirror_char(c, &mirror);
    if (!joins) {
      EXPECT_EQ(info[i].codepoint, FT_Get_Char_Index(face, mirror)) << "U+" << std::hex << uint32_t(c);
    }
    out->push_back(Glyph{face, info[i].codepoint, int((at + pos[i].x_offset + 32) >> 6), int((pos[i].y_offset + 32) >> 6)});
    at += pos[i].x_advance;
  }
  *pen = int((at + 32) >> 6);
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
}

// Latin and common characters left to right stand at the font's own advances.
bool Plain(const std::u32string& text, size_t lo, size_t hi) {
  for (size_t i = lo; i < hi; ++i) {
    const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), text[i]);
    if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_LATIN) return false;
  }
  return true;
}

Oracle Expect(const std::u32string& text) {
  Faces faces;
  const auto length = FriBidiStrIndex(text.size());
  const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  std::vector<FriBidiStrIndex> map(text.size());
  std::iota(map.begin(), map.end(), 0);
  fribidi_get_bidi_types(chars, length, types.data());
  fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  EXPECT_NE(fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()), 0);
  EXPECT_NE(fribidi_reorder_line(0, types.data(), length, 0, direction, levels.data(), nullptr, map.data()), 0);
  Oracle oracle;
  std::vector<Glyph> glyphs;
  int pen = 0;
  // Visual positions in runs: one level, one face, neighbours in the text.
  for (size_t v = 0; v < map.size();) {
    const size_t first = size_t(map[v]);
    if (Steers(types[first], text[first])) {
      ++v;
      continue;
    }
    const bool rtl = levels[first] % 2 == 1;
    FT_Face face = faces.For(text[first]);
    size_t end = v + 1;
    while (end < map.size() && levels[map[end]] == levels[first] && faces.For(text[map[end]]) == face &&
           size_t(map[end]) == size_t(map[end - 1]) + (rtl ? -1 : 1) && !Steers(types[map[end]], text[map[end]]))
      ++end;
    for (size_t i = v; i < end; ++i) {
      FriBidiChar c = text[map[i]];
      if (rtl) fribidi_get_mirror_char(c, &c);
      oracle.visual += char32_t(c);
    }
    const size_t lo = std::min(first, size_t(map[end - 1])), hi = std::max(first, size_t(map[end - 1])) + 1;
    if (rtl || !Plain(text, lo, hi)) {
      ShapeRun(face, text, lo, hi, rtl, &pen, &glyphs);
    } else {
      for (size_t i = lo; i < hi; ++i) {
        const FT_UInt index = FT_Get_Char_Index(face, text[i]);
        glyphs.push_back(Glyph{face, index, pen, 0});
        FT_Load_Glyph(face, index, FT_LOAD_DEFAULT);
        pen += int((face->glyph->advance.x + 32) >> 6);
      }
    }
    v = end;
  }
  oracle.width = pen;
  oracle.grey = WhiteBox(kLeft + pen);
  const int ascent = int((faces.base()->size->metrics.ascender + 32) >> 6);
  for (const Glyph& g : glyphs) {
    EXPECT_EQ(FT_Load_Glyph(g.face, g.index, FT_LOAD_RENDER), 0);
    Blend(&oracle.grey, g.face, kLeft + g.x, kTop + ascent - g.y, kLeft + pen);
  }
  return oracle;
}

TEST(BidiText, MixedLinesAreFriBidisOrderShapedByHarfBuzz) {
  const struct {
    const char* name;
    std::u32string text;
    std::u32string visual;  // as a reader sees it, left to right
  } cases[] = {
      {"hebrew inside latin", U"abc \u05D0\u05D1\u05D2 123", U"abc 123 \u05D2\u05D1\u05D0"},
      {"latin inside hebrew", U"\u05D0\u05D1\u05D2 abc 123", U"abc 123 \u05D2\u05D1\u05D0"},
      {"brackets mirror", U"\u05D0\u05D1\u05D2 (\u05D3\u05D4) \u05D5", U"\u05D5 (\u05D4\u05D3) \u05D2\u05D1\u05D0"},
      {"brackets of the latin line", U"a (\u05D0\u05D1) c", U"a (\u05D1\u05D0) c"},
      {"arabic then latin", U"\u0633\u0644\u0627\u0645 abc", U"abc \u0645\u0627\u0644\u0633"},
      {"latin then arabic and a number", U"abc \u0633\u0644\u0627\u0645 (1)", U"abc (1) \u0645\u0627\u0644\u0633"},
      {"arabic digits", U"\u0633\u0644\u0627\u0645 \u0661\u0662\u0663", U"\u0661\u0662\u0663 \u0645\u0627\u0644\u0633"},
      {"number with separators", U"\u05D0\u05D1\u05D2 1,234.5", U"1,234.5 \u05D2\u05D1\u05D0"},
      {"override", U"a\u202Ebcd\u202Ce", U"adcbe"},
      {"isolate", U"\u2067\u05D0\u05D1\u2069 abc", U"\u05D1\u05D0 abc"},
      {"embedding", U"abc \u202B\u05D0 xy\u202C!", U"abc xy \u05D0!"},
      {"blank ending the line", U"abc \u202B\u05D0\u05D1\u05D2 \u202C", U"abc \u05D2\u05D1\u05D0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Oracle want = Expect(c.text);
    EXPECT_EQ(Utf8(want.visual), Utf8(c.visual));
    EXPECT_EQ(Differences(Drawn(Utf8(c.text), &TextOutUtf8), want.grey), 0);
    EXPECT_EQ(LOWORD(ExtentUtf8(Utf8(c.text))), want.width);
  }
}

// Where the piece, drawn alone at kLeft, stands in the line: every offset at
// which each dark pixel of its box is there too.
std::vector<int> Offsets(const std::vector<int>& line, const std::u32string& text) {
  const std::vector<int> piece = Drawn(Utf8(text), &TextOutUtf8);
  const int right = kLeft + LOWORD(ExtentUtf8(Utf8(text)));
  std::vector<int> found;
  for (int dx = -kLeft; dx < kWidth - kLeft; ++dx) {
    bool same = true;
    int dark = 0;
    for (int y = kTop; y < kTop + kCell && same; ++y)
      for (int x = kLeft; x < right && same; ++x) {
        const int p = piece[size_t(y) * kWidth + x];
        if (p >= 128) continue;
        ++dark;
        same = x + dx >= 0 && x + dx < kWidth && std::abs(line[size_t(y) * kWidth + x + dx] - p) <= 1;
      }
    if (same && dark > 0) found.push_back(dx);
  }
  return found;
}

TEST(BidiText, RunsStandOnTheScreenInVisualOrder) {
  const struct {
    const char* name;
    std::u32string text;
    std::vector<std::u32string> leftToRight;  // pieces of it, as they must stand
  } cases[] = {
      {"left-to-right line", U"abc \u05D0\u05D1\u05D2 123", {U"abc", U"123", U"\u05D2", U"\u05D1", U"\u05D0"}},
      {"right-to-left line",
       U"\u05D0\u05D1\u05D2 abc \u05D3\u05D4",
       {U"\u05D4", U"\u05D3", U"abc", U"\u05D2", U"\u05D1", U"\u05D0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> line = Drawn(Utf8(c.text), &TextOutUtf8);
    int previous = -kWidth;
    for (const std::u32string& piece : c.leftToRight) {
      SCOPED_TRACE(Utf8(piece));
      const std::vector<int> at = Offsets(line, piece);
      ASSERT_EQ(at.size(), 1u);
      EXPECT_GT(at[0], previous);
      previous = at[0];
    }
  }
}

std::u32string Repeat(const std::u32string& piece, int times) {
  std::u32string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Controls only steer: however deep, unmatched or many, a line draws as the
// same text with the controls that leave its levels' directions as they are.
TEST(BidiText, HostileControlsDrawAsTheirPlainText) {
  const std::u32string rle = U"\u202B", lre = U"\u202A", rlo = U"\u202E", lro = U"\u202D", pdf = U"\u202C";
  const std::u32string rli = U"\u2067", lri = U"\u2066", fsi = U"\u2068", pdi = U"\u2069";
  const struct {
    const char* name;
    std::string line;
    std::string same;
  } cases[] = {
      {"10,000 nested embeddings", Utf8(Repeat(rle, 10000) + U"abc" + Repeat(pdf, 10000)), "abc"},
      {"embeddings of both directions", Utf8(Repeat(rle + lre, 5000) + U"abc"), "abc"},
      {"10,000 nested overrides", Utf8(Repeat(rlo, 10000) + U"abc"), Utf8(rlo + U"abc")},
      // The deepest level that fits (125) is an override's to the right.
      {"overrides turning back", Utf8(Repeat(rlo + lro, 5000) + U"abc"), Utf8(rlo + U"abc")},
      {"10,000 isolates never closed", Utf8(Repeat(rli + fsi + lri, 3334) + U"abc"), "abc"},
      {"closers without openers", Utf8(Repeat(pdf + pdi, 5000) + U"abc"), "abc"},
      {"direction marks", Utf8(U"\u200Eab\u200Fc\u061C"), "abc"},
      {"controls alone", Utf8(Repeat(rlo + pdf + rli + pdi + U"\u200F", 100)), ""},
      {"ill-formed bytes in hebrew", "\xD7\x90\xFF\xD7\x91\xE3\x81", Utf8(U"\u05D0\uFFFD\u05D1\uFFFD")},
      {"a cut hebrew letter", "\xD7\x90\xD7", Utf8(U"\u05D0\uFFFD")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Differences(Drawn(c.line, &TextOutUtf8), Drawn(c.same, &TextOutUtf8)), 0);
    EXPECT_EQ(ExtentUtf8(c.line), ExtentUtf8(c.same));
  }
}

// Lines no plain text matches still draw, as wide as they measure, the
// measure held to what a DWORD says.
TEST(BidiText, HostileMixturesDrawAsWideAsTheyMeasure) {
  const struct {
    const char* name;
    std::u32string line;
    int width;  // 0: narrower than the screen
  } cases[] = {
      {"20,000 runs", Repeat(U"\u05D0a", 20000), 0xFFFF},
      {"levels up and down", Repeat(U"\u202Ba\u202A\u05D0", 5000), 0xFFFF},
      {"marks before letters", U"\u05B0\u05B1\u05D0\u064B\u0633\u0300a", 0},
      {"nuls and C0 controls", std::u32string(U"\0\u05D0\t\u05D1\n\u0633\x1B", 7), 0},
      {"unpaired brackets", Repeat(U"(\u05D0[", 3000) + Repeat(U"]a)", 2000), 0xFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Utf8(c.line);
    const DWORD extent = ExtentUtf8(bytes);
    EXPECT_EQ(HIWORD(extent), kCell);
    if (c.width) {
      EXPECT_EQ(LOWORD(extent), c.width);
    } else {
      EXPECT_GT(LOWORD(extent), 0);
      EXPECT_LT(LOWORD(extent), kWidth - kLeft);
    }
    const std::vector<int> drawn = Drawn(bytes, &TextOutUtf8);
    // The white box reaches as far as the extent and no further.
    const int right = std::min<int>(kLeft + LOWORD(extent), kWidth);
    EXPECT_GT(drawn[size_t(kTop) * kWidth + right - 1], 0);
    if (right < kWidth) {
      EXPECT_EQ(drawn[size_t(kTop) * kWidth + right], 0);
    }
  }
}

}  // namespace
