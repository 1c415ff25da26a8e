// FreeType faces and glyphs for the DC's text, Latin-1 and UTF-8 alike.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"

FT_Library FontLibrary();
// A face sized so that ascent + descent is the cell height (height > 0) or
// to that nominal size (height < 0); null when the file does not open.
FT_Face OpenSizedFace(const std::string& file, int index, int height);
// The font's own face, opened on first use; null when no file opens.
FT_Face FaceOf(FontObject* font);

struct LineMetrics {
  int ascent = 0;
  int height = 0;
};
LineMetrics MetricsOf(FontObject* font, FT_Face face);

// The face's rendered glyph in the DC's text colour, its origin at the pen,
// nothing drawn outside the box.
void DrawGlyph(Surface& s, const RECT& box, FT_Face face, int penX, int baseline, HDC dc);

// A glyph of a line, its origin this far right of the line's start and up
// from its baseline.
struct PlacedGlyph {
  FT_Face face;
  FT_UInt index;
  int x, y;
};
// The line at (x, y) in the DC's font cell, width wide: an opaque box of the
// background colour unless the DC draws transparent, then every glyph,
// hinted one-bit up to 8 bits a pixel, anti-aliased above. The pen moves by
// the advances the extent measured, whatever the depth, so the box and the
// letters agree on every display.
BOOL DrawLine(HDC dc, int x, int y, int width, const std::vector<PlacedGlyph>& glyphs);
