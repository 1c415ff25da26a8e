// Fonts: a face name, the font file chosen for it and a cell height in
// pixels; the FreeType face is opened when text is first measured or drawn.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "platform/gdi/font_families.h"
#include "platform/gdi/gdi_internal.h"

namespace {

constexpr int kDefaultHeight = 12;  // what a height of 0 asks for

// The regular face of exactly this family. When several packages carry the
// family (Liberation 1.07 and 2.x draw differently) the lowest font version
// wins, not fontconfig's preference for the newest, so that installing the
// newer one changes no screen.
bool FindFamilyFile(const char* family, FontObject* font) {
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, FC_WEIGHT, FcTypeInteger,
                                      FC_WEIGHT_REGULAR, FC_SLANT, FcTypeInteger, FC_SLANT_ROMAN, FC_WIDTH,
                                      FcTypeInteger, FC_WIDTH_NORMAL, nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTVERSION, nullptr);
  FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  bool found = false;
  int bestVersion = 0;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    int version = 0, index = 0;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(fonts->fonts[i], FC_FONTVERSION, 0, &version);
    FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
    const std::string path = reinterpret_cast<const char*>(file);
    // Equal versions are ordered by path, not by the order of the font list.
    if (found && (version > bestVersion || (version == bestVersion && path >= font->filePath))) continue;
    found = true;
    bestVersion = version;
    font->filePath = path;
    font->faceIndex = index;
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return found;
}

// The font file fontconfig ranks first for a face name (or for "monospace").
void MatchFontFile(FontObject* font) {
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

void FindFontFile(FontObject* font) {
  if (!FcInit()) return;
  const FontFamily* pinned = PinnedFamily(font->faceName);
  if (pinned && FindFamilyFile(pinned->family, font)) return;
  MatchFontFile(font);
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
  for (const auto& [file, fallback] : fallbackFaces) FT_Done_Face(static_cast<FT_Face>(fallback));
}

// The system font: 16-pixel cells, as on a VGA display.
FontObject* SystemFont() {
  static FontObject* font = nullptr;
  if (!font) {
    font = Register(MakeFont(16, "System"));
    font->stock = true;
  }
  return font;
}

HFONT CreateFont(int height, int, int, int, int, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE,
                 const char* faceName) {
  if (height < -2048 || height > 2048) return nullptr;
  return Register(MakeFont(height, faceName));
}
