// UTF-8 text: decoded with each ill-formed part (its longest start of a
// sequence) as one U+FFFD, given its bidirectional levels, split into runs of
// one face and one level, and the runs put in visual order. A left-to-right
// run is laid out glyph by glyph as the Latin-1 text is, or through HarfBuzz
// when its script joins or reorders letters (or it holds combining marks); a
// right-to-left run always through HarfBuzz, which joins and mirrors it.
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/bidi_line.h"
#include "platform/gdi/font_families.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/glyphs.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::u32string DecodeUtf8(const char* text, int count) {
  std::u32string out;
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  int i = 0;
  while (i < count) {
    const unsigned char lead = b[i];
    if (lead < 0x80) {
      out += lead;
      ++i;
      continue;
    }
    int need = 0;
    char32_t c = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2, c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3, c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    int j = i + 1, taken = 0;
    for (; taken < need && j < count && b[j] >= low && b[j] <= high; ++j, ++taken) {
      c = (c << 6) | (b[j] & 0x3F);
      low = 0x80, high = 0xBF;
    }
    out += taken == need ? c : kReplacement;
    i = j;
  }
  return out;
}

struct FontFile {
  std::string path;  // empty: no installed font has the character
  int index = 0;
};

// The file fontconfig matches for the family with the character, asked once
// per family and character for the whole program: fonts come and go with
// each caption, the answer stays.
const FontFile& FallbackFile(const std::string& family, char32_t c) {
  static std::map<std::pair<std::string, char32_t>, FontFile> answers;
  auto found = answers.find({family, c});
  if (found != answers.end()) return found->second;
  FontFile& file = answers[{family, c}];
  FcPattern* pattern = FcInit() ? FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str())) : nullptr;
  FcCharSet* wanted = FcCharSetCreate();
  if (pattern && wanted && FcCharSetAddChar(wanted, c) && FcPatternAddCharSet(pattern, FC_CHARSET, wanted)) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcCharSet* has = nullptr;
    FcChar8* path = nullptr;
    if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, c) &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      file.path = reinterpret_cast<const char*>(path);
      FcPatternGetInteger(match, FC_INDEX, 0, &file.index);
    }
    if (match) FcPatternDestroy(match);
  }
  if (wanted) FcCharSetDestroy(wanted);
  if (pattern) FcPatternDestroy(pattern);
  return file;
}

// The face of the font fontconfig matches for the font's kind of letters
// with the character, opened at the font's cell height once per file.
FT_Face MatchFallback(FontObject* font, char32_t c) {
  const FontFamily* pinned = PinnedFamily(font->faceName);
  const FontFile& file = FallbackFile(pinned ? pinned->generic : font->faceName, c);
  if (file.path.empty()) return nullptr;
  const std::string key = file.path + "#" + std::to_string(file.index);
  for (const auto& [name, face] : font->fallbackFaces)
    if (name == key) return static_cast<FT_Face>(face);
  FT_Face face = OpenSizedFace(file.path, file.index, font->height);
  if (!face) return nullptr;
  font->fallbackFaces.emplace_back(key, face);
  return FT_Get_Char_Index(face, c) != 0 ? face : nullptr;
}

// The face that draws the character: the font's own, else a fallback, else
// the font's own "missing" glyph.
FT_Face FaceFor(FontObject* font, FT_Face own, char32_t c) {
  if (FT_Get_Char_Index(own, c) != 0 || c < 0x20) return own;
  auto found = font->fallbackFor.find(c);
  if (found == font->fallbackFor.end()) found = font->fallbackFor.emplace(c, MatchFallback(font, c)).first;
  return found->second ? static_cast<FT_Face>(found->second) : own;
}

// Scripts whose letters stand side by side as they come need no shaping;
// marks, joining and reordering scripts do.
bool NeedsShaping(char32_t c) {
  switch (hb_unicode_script(hb_unicode_funcs_get_default(), c)) {
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_UNKNOWN:
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_HANGUL:
      return false;
    default:
      return true;
  }
}

int Advance(FT_Face face, FT_UInt index) {
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return 0;
  return int((face->glyph->advance.x + 32) >> 6);
}

void Shape(FT_Face face, const char32_t* run, size_t length, hb_direction_t direction, int* penX,
           std::vector<PlacedGlyph>* out) {
  hb_font_t* font = hb_ft_font_create_referenced(face);
  hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(run), int(length), 0, int(length));
  hb_buffer_set_direction(buffer, direction);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  int64_t pen = int64_t(*penX) << 6;
  for (unsigned i = 0; i < count; ++i) {
    out->push_back(
        PlacedGlyph{face, info[i].codepoint, int((pen + pos[i].x_offset + 32) >> 6), int((pos[i].y_offset + 32) >> 6)});
    pen += pos[i].x_advance;
  }
  *penX = int((pen + 32) >> 6);
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
}

// Characters of the text [start, end), one face and one level.
struct Run {
  size_t start, end;
  FT_Face face;
  int level;
};

// The line's runs in the text's order; the characters that only steer the
// bidirectional algorithm are in none.
std::vector<Run> RunsOf(FontObject* font, FT_Face own, const std::u32string& line, const BidiLine& bidi) {
  std::vector<Run> runs;
  for (size_t i = 0; i < line.size(); ++i) {
    const int level = bidi.levels[i];
    if (level < 0) continue;
    FT_Face face = FaceFor(font, own, line[i]);
    if (!runs.empty() && runs.back().end == i && runs.back().face == face && runs.back().level == level)
      ++runs.back().end;
    else
      runs.push_back(Run{i, i + 1, face, level});
  }
  return runs;
}

void PlaceRun(const std::u32string& line, const Run& run, int* penX, std::vector<PlacedGlyph>* glyphs) {
  const char32_t* first = line.data() + run.start;
  const size_t length = run.end - run.start;
  if (run.level % 2 == 1) return Shape(run.face, first, length, HB_DIRECTION_RTL, penX, glyphs);
  if (std::any_of(first, first + length, NeedsShaping)) return Shape(run.face, first, length, HB_DIRECTION_LTR, penX, glyphs);
  for (size_t i = 0; i < length; ++i) {
    const FT_UInt index = FT_Get_Char_Index(run.face, first[i]);
    glyphs->push_back(PlacedGlyph{run.face, index, *penX, 0});
    *penX += Advance(run.face, index);
  }
}

// The line's glyphs and its width.
int Layout(FontObject* font, FT_Face own, const char* text, int count, std::vector<PlacedGlyph>* glyphs) {
  const std::u32string line = DecodeUtf8(text, count);
  const std::vector<Run> runs = RunsOf(font, own, line, ResolveBidiLine(line));
  std::vector<int> levels(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) levels[i] = runs[i].level;
  int penX = 0;
  for (size_t i : VisualOrder(levels)) {
    if (penX >= (1 << 24)) break;
    PlaceRun(line, runs[i], &penX, glyphs);
  }
  return penX;
}

}  // namespace

DWORD GetTextExtentUtf8(HDC dc, const char* text, int count) {
  if (!IsLiveDc(dc) || (count > 0 && !text) || count < 0) return 0;
  FT_Face face = FaceOf(dc->font);
  const LineMetrics m = MetricsOf(dc->font, face);
  std::vector<PlacedGlyph> glyphs;
  const int width = face ? Layout(dc->font, face, text, count, &glyphs) : 0;
  return DWORD(MAKELONG(std::min(width, 0xFFFF), std::min(m.height, 0xFFFF)));
}

BOOL TextOutUtf8(HDC dc, int x, int y, const char* text, int count) {
  if (!IsLiveDc(dc) || count < 0 || (count > 0 && !text)) return FALSE;
  if (count == 0) return TargetOf(dc).bits ? TRUE : FALSE;
  FT_Face face = FaceOf(dc->font);
  if (!face) return FALSE;
  std::vector<PlacedGlyph> glyphs;
  const int width = Layout(dc->font, face, text, count, &glyphs);
  return DrawLine(dc, x, y, width, glyphs);
}
