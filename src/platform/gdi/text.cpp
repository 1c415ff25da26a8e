// Text with the DC's selected font: extents from the FreeType face scaled to
// the font's cell height, and TextOut drawing black on an opaque white box
// (the DC's text and background colours) straight into the framebuffer:
// hinted one-bit glyphs up to 8 bits a pixel, anti-aliased ones above.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "platform/gdi/display.h"
#include "platform/gdi/gdi_internal.h"

namespace {

FT_Library Library() {
  static FT_Library library = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  return library;
}

// The face sized so that ascent + descent is the cell height; null when no
// font file could be opened.
FT_Face FaceOf(FontObject* font) {
  if (!font->face && Library() && !font->filePath.empty()) {
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), font->filePath.c_str(), font->faceIndex, &face) != 0) return nullptr;
    FT_Size_RequestRec request{};
    request.type = font->height > 0 ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.height = FT_Long(std::abs(font->height)) << 6;
    if (FT_Request_Size(face, &request) != 0) {
      FT_Done_Face(face);
      return nullptr;
    }
    font->face = face;
  }
  return static_cast<FT_Face>(font->face);
}

struct LineMetrics {
  int ascent = 0;
  int height = 0;
};

LineMetrics MetricsOf(FontObject* font, FT_Face face) {
  LineMetrics m;
  int ascent = face ? int((face->size->metrics.ascender + 32) >> 6) : 0;
  int descent = face ? int((-face->size->metrics.descender + 32) >> 6) : 0;
  m.height = font->height > 0 ? font->height : ascent + descent;
  m.ascent = std::clamp(ascent, 0, m.height);
  return m;
}

// Bytes are read as Latin-1 characters.
int Advance(FT_Face face, unsigned char c) {
  if (!face || FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return 0;
  return int((face->glyph->advance.x + 32) >> 6);
}

int TextWidth(FT_Face face, const char* text, int count) {
  int width = 0;
  for (int i = 0; i < count && width < (1 << 24); ++i) width += Advance(face, static_cast<unsigned char>(text[i]));
  return width;
}

// Coverage 0..255 of the text colour over the background, blended; a
// one-bit glyph only ever gives 0 or 255, so it draws the text colour alone.
void PutCoverage(Surface& s, const RECT& box, int x, int y, int coverage, HDC dc) {
  if (x < std::max(box.left, 0) || y < std::max(box.top, 0) || x >= std::min(box.right, s.width) ||
      y >= std::min(box.bottom, s.height) || coverage == 0)
    return;
  COLORREF c = dc->textColour;
  if (coverage < 255) {
    auto mix = [coverage](int fore, int back) { return BYTE((fore * coverage + back * (255 - coverage) + 127) / 255); };
    COLORREF b = dc->transparentText ? s.format->toRgb(s.format->get(s, x, y)) : dc->backColour;
    c = RGB(mix(RedOf(c), RedOf(b)), mix(GreenOf(c), GreenOf(b)), mix(BlueOf(c), BlueOf(b)));
  }
  uint32_t value = s.format->fromRgb(c);
  s.format->putValues(s, x, y, &value, 1);
}

void DrawGlyph(Surface& s, const RECT& box, FT_Face face, int penX, int baseline, HDC dc) {
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& b = g->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_MONO && b.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  for (unsigned row = 0; row < b.rows; ++row) {
    const unsigned char* line = b.buffer + int64_t(row) * b.pitch;
    for (unsigned col = 0; col < b.width; ++col) {
      int coverage = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((line[col >> 3] >> (7 - (col & 7))) & 1) * 255 : line[col];
      PutCoverage(s, box, penX + g->bitmap_left + int(col), baseline - g->bitmap_top + int(row), coverage, dc);
    }
  }
}

// Grey edges mapped to the few colours of a palette or low-depth display
// lose thin strokes, so those get glyphs hinted and rendered for one bit.
FT_Int32 RenderFlags(const Surface& s) {
  return s.depth <= 8 ? FT_LOAD_RENDER | FT_LOAD_TARGET_MONO : FT_LOAD_RENDER;
}

}  // namespace

DWORD GetTextExtent(HDC dc, const char* text, int count) {
  if (!IsLiveDc(dc) || (count > 0 && !text) || count < 0) return 0;
  FT_Face face = FaceOf(dc->font);
  LineMetrics m = MetricsOf(dc->font, face);
  int width = std::min(TextWidth(face, text, count), 0xFFFF);
  return DWORD(MAKELONG(width, std::min(m.height, 0xFFFF)));
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
  if (!IsLiveDc(dc) || count < 0 || (count > 0 && !text)) return FALSE;
  Surface s = TargetOf(dc);
  if (!s.bits) return FALSE;
  if (count == 0) return TRUE;
  FT_Face face = FaceOf(dc->font);
  if (!face) return FALSE;
  const LineMetrics m = MetricsOf(dc->font, face);
  const int width = TextWidth(face, text, count);
  const RECT box{x, y, int(std::min<int64_t>(int64_t(x) + width, INT32_MAX)),
                 int(std::min<int64_t>(int64_t(y) + m.height, INT32_MAX))};  // the opaque background; glyphs stay inside it
  if (!dc->transparentText) FillSurface(s, box, dc->backColour);
  // Transparent text has no box to stay in: a low stroke (an underscore) may
  // reach past the line's cell.
  const RECT clip = dc->transparentText ? RECT{0, 0, s.width, s.height} : box;
  // The pen moves by the advances GetTextExtent measured, whatever the
  // depth, so the box and the letters agree on every display.
  int penX = x;
  for (int i = 0; i < count; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int advance = Advance(face, c);
    if (FT_Load_Char(face, c, RenderFlags(s)) == 0) DrawGlyph(s, clip, face, penX, y + m.ascent, dc);
    penX += advance;
  }
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  if (!IsLiveDc(dc)) return CLR_INVALID;
  const COLORREF previous = dc->textColour;
  dc->textColour = colour;
  return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  if (!IsLiveDc(dc)) return CLR_INVALID;
  const COLORREF previous = dc->backColour;
  dc->backColour = colour;
  return previous;
}

int SetBkMode(HDC dc, int mode) {
  if (!IsLiveDc(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int previous = dc->transparentText ? TRANSPARENT : OPAQUE;
  dc->transparentText = mode == TRANSPARENT;
  return previous;
}
