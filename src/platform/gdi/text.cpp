// Text with the DC's selected font, one Latin-1 character a byte: extents
// from the FreeType face scaled to the font's cell height, and TextOut
// drawing black on an opaque white box (the DC's text and background
// colours) straight into the framebuffer.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

#include "platform/gdi/display.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/glyphs.h"

namespace {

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
  if (count == 0) return TargetOf(dc).bits ? TRUE : FALSE;
  FT_Face face = FaceOf(dc->font);
  if (!face) return FALSE;
  std::vector<PlacedGlyph> glyphs;
  int penX = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    glyphs.push_back(PlacedGlyph{face, FT_Get_Char_Index(face, c), penX, 0});
    penX += Advance(face, c);
  }
  return DrawLine(dc, x, y, TextWidth(face, text, count), glyphs);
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
