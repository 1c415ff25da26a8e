// What both kinds of text share: FreeType faces sized to a font's cell,
// the line's metrics, and a rendered glyph blended into a surface.
#include "platform/gdi/glyphs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/gdi/display.h"

FT_Library FontLibrary() {
  static FT_Library library = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  return library;
}

FT_Face OpenSizedFace(const std::string& file, int index, int height) {
  FT_Face face = nullptr;
  if (!FontLibrary() || FT_New_Face(FontLibrary(), file.c_str(), index, &face) != 0) return nullptr;
  FT_Size_RequestRec request{};
  request.type = height > 0 ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
  request.height = FT_Long(std::abs(height)) << 6;
  if (FT_Request_Size(face, &request) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

// The face sized so that ascent + descent is the cell height; null when no
// font file could be opened.
FT_Face FaceOf(FontObject* font) {
  if (!font->face && FontLibrary() && !font->filePath.empty()) {
    font->face = OpenSizedFace(font->filePath, font->faceIndex, font->height);
  }
  return static_cast<FT_Face>(font->face);
}

LineMetrics MetricsOf(FontObject* font, FT_Face face) {
  LineMetrics m;
  int ascent = face ? int((face->size->metrics.ascender + 32) >> 6) : 0;
  int descent = face ? int((-face->size->metrics.descender + 32) >> 6) : 0;
  m.height = font->height > 0 ? font->height : ascent + descent;
  m.ascent = std::clamp(ascent, 0, m.height);
  return m;
}

namespace {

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

}  // namespace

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
BOOL DrawLine(HDC dc, int x, int y, int width, const std::vector<PlacedGlyph>& glyphs) {
  Surface s = TargetOf(dc);
  if (!s.bits) return FALSE;
  if (glyphs.empty()) return TRUE;
  const LineMetrics m = MetricsOf(dc->font, FaceOf(dc->font));
  const RECT box{
      x, y, int(std::min<int64_t>(int64_t(x) + width, INT32_MAX)),
      int(std::min<int64_t>(int64_t(y) + m.height, INT32_MAX))};  // the opaque background; glyphs stay inside it
  if (!dc->transparentText) FillSurface(s, box, dc->backColour);
  // Transparent text has no box to stay in: a low stroke (an underscore) may
  // reach past the line's cell.
  const RECT clip = dc->transparentText ? RECT{0, 0, s.width, s.height} : box;
  const FT_Int32 flags = s.depth <= 8 ? FT_LOAD_RENDER | FT_LOAD_TARGET_MONO : FT_LOAD_RENDER;
  for (const PlacedGlyph& g : glyphs)
    if (FT_Load_Glyph(g.face, g.index, flags) == 0) DrawGlyph(s, clip, g.face, x + g.x, y + m.ascent - g.y, dc);
  return TRUE;
}
