/*
 * Paints a fixed-size panel in memory, back to front. The constructor finds and opens one font;
 * each Draw then overwrites the whole buffer with panel and border, stamps the dots, blends the
 * text over them and last scales the result by the opacity. Pixels stay premultiplied throughout,
 * which the blending and the scaling both rely on. Text loads glyphs into the face's single slot,
 * so calls on one painter must not overlap, const or not.
 */
#include "platform/lock/field_painter.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

struct FieldPainter::Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

namespace {

constexpr uint32_t kPanel = 0x202830;
constexpr uint32_t kBorder = 0x8090A0;
constexpr uint32_t kDot = 0xF0F0F0;
constexpr uint32_t kMessage = 0xFF8080;
constexpr uint32_t kCaps = 0xF0D060;
constexpr int kPanelAlpha = 220;

// Premultiplied pixel of colour at alpha (0..255).
uint32_t Pixel(uint32_t colour, int alpha) {
  const uint32_t r = ((colour >> 16) & 0xFF) * alpha / 255, g = ((colour >> 8) & 0xFF) * alpha / 255,
                 b = (colour & 0xFF) * alpha / 255;
  // Each division truncates: kPanel at alpha 220 has channels 27, 34 and 41, so the pixel is
  // 0xDC1B2229.
  return static_cast<uint32_t>(alpha) << 24 | r << 16 | g << 8 | b;
}

// Source-over of a premultiplied pixel.
void Blend(uint32_t* dst, uint32_t src) {
  const uint32_t sa = src >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF, d = (*dst >> shift) & 0xFF;
    // Alpha takes the same sum as the colours: 128 over 220 gives 128 + 109 = 237. The cap keeps a
    // channel from carrying into its neighbour.
    out |= std::min<uint32_t>(255, s + d * (255 - sa) / 255) << shift;
  }
  *dst = out;
}

std::string SansFile() {
  std::string file;
  if (!FcInit()) return file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* path = nullptr;
  // The path belongs to the match, so it is copied before the match is destroyed; with no match
  // the result stays empty.
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

}  // namespace

FieldPainter::FieldPainter() {
  const std::string file = SansFile();
  auto* font = new Font;
  if (!file.empty() && FT_Init_FreeType(&font->library) == 0 &&
      FT_New_Face(font->library, file.c_str(), 0, &font->face) == 0 && FT_Set_Pixel_Sizes(font->face, 0, 18) == 0) {
    // Set only once library, face and size have all succeeded, so a non-null font_ is the only
    // test the other methods need.
    font_ = font;
    return;
  }
  if (font->face) FT_Done_Face(font->face);
  if (font->library) FT_Done_FreeType(font->library);
  delete font;
}

FieldPainter::~FieldPainter() {
  if (!font_) return;
  // The face goes first, since closing the library frees the faces still open in it.
  FT_Done_Face(font_->face);
  FT_Done_FreeType(font_->library);
  delete font_;
}

void FieldPainter::Text(uint32_t* pixels, const std::string& text, int baseline, uint32_t colour) const {
  if (!font_) return;
  FT_Face face = font_->face;
  int width = 0;
  for (unsigned char c : text)
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> 6);
  // A text 100 wide starts at 150; one wider than the field starts below 0 and loses both ends to
  // the bounds checks.
  int pen = (kFieldWidth - width) / 2;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = baseline - glyph->bitmap_top + static_cast<int>(row);
      if (y < 0 || y >= kFieldHeight) continue;
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int x = pen + glyph->bitmap_left + static_cast<int>(column);
        if (x < 0 || x >= kFieldWidth) continue;
        const int coverage = bitmap.buffer[row * bitmap.pitch + column];
        if (coverage) Blend(&pixels[y * kFieldWidth + x], Pixel(colour, coverage));
      }
    }
    pen += static_cast<int>(glyph->advance.x >> 6);
  }
}

void FieldPainter::Draw(uint32_t* pixels, const FieldLook& look) const {
  for (int y = 0; y < kFieldHeight; ++y)
    for (int x = 0; x < kFieldWidth; ++x) {
      const bool edge = x < 2 || y < 2 || x >= kFieldWidth - 2 || y >= kFieldHeight - 2;
      pixels[y * kFieldWidth + x] = Pixel(edge ? kBorder : kPanel, kPanelAlpha);
    }
  // The dots, centred; past what fits, the row stays full.
  constexpr int kStep = 16, kRadius = 5, kRow = 44;
  // At most (400 - 40) / 16 = 22 dots.
  const int shown = static_cast<int>(std::min<size_t>(look.dots, (kFieldWidth - 40) / kStep));
  // Centre of the first dot: 3 dots sit at 184, 200 and 216, and 22 run from 32 to 368. The dots
  // are written without a bounds check, so step, radius and row must keep them inside the buffer.
  const int left = (kFieldWidth - shown * kStep) / 2 + kStep / 2;
  for (int i = 0; i < shown; ++i) {
    const int cx = left + i * kStep;
    for (int dy = -kRadius; dy <= kRadius; ++dy)
      for (int dx = -kRadius; dx <= kRadius; ++dx)
        if (dx * dx + dy * dy <= kRadius * kRadius) pixels[(kRow + dy) * kFieldWidth + cx + dx] = Pixel(kDot, 255);
  }
  if (!look.message.empty()) Text(pixels, look.message, 86, kMessage);
  if (look.capsLock) Text(pixels, "Caps Lock is on", 108, kCaps);
  if (look.opacity >= 255) return;
  // Premultiplied: every channel scales with the opacity.
  for (int i = 0; i < kFieldWidth * kFieldHeight; ++i) {
    uint32_t p = pixels[i], out = 0;
    // Alpha scales too: at opacity 128 the panel's 220 becomes 110.
    for (int shift = 0; shift < 32; shift += 8) out |= (((p >> shift) & 0xFF) * look.opacity / 255) << shift;
    pixels[i] = out;
  }
}
