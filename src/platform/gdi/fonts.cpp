// Fonts: a face name found through fontconfig and a cell height in pixels;
// the FreeType face is opened when text is first measured or drawn.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/gdi/gdi_internal.h"

namespace {

constexpr int kDefaultHeight = 12;  // what a height of 0 asks for

// The font file fontconfig picks for a family name (or for "monospace").
void FindFontFile(FontObject* font) {
  if (!FcInit()) return;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(font->faceName.c_str()));
  if (!pattern) return;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  int index = 0;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    font->filePath = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) font->faceIndex = index;
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
}

FontObject* MakeFont(int height, const char* faceName) {
  auto* font = new FontObject;
  font->height = height == 0 ? kDefaultHeight : height;
  font->faceName = faceName && *faceName ? faceName : "monospace";
  FindFontFile(font);
  return font;
}

}  // namespace

FontObject::~FontObject() {
  if (face) FT_Done_Face(static_cast<FT_Face>(face));
}

// The system font: 16-pixel cells, as on a VGA display.
FontObject* SystemFont() {
  static FontObject* font = nullptr;
  if (!font) {
    font = Register(MakeFont(16, "sans-serif"));
    font->stock = true;
  }
  return font;
}

HFONT CreateFont(int height, int, int, int, int, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE,
                 const char* faceName) {
  if (height < -2048 || height > 2048) return nullptr;
  return Register(MakeFont(height, faceName));
}
