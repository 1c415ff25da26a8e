// What the text tests compare with: lines rendered here by FreeType from the
// files fontconfig names, black on a white box, beside what the GDI drew.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdi_test_util.h"

constexpr int kWidth = 360, kHeight = 40, kCell = 22, kLeft = 3, kTop = 5;

// The file fontconfig gives for "family:charset=…", the way fc-match answers.
inline std::string FileFor(const char* family, char32_t c, int* index) {
  FcInit();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcCharSet* set = FcCharSetCreate();
  FcCharSetAddChar(set, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, set);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  std::string path;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
  if (match) FcPatternGetInteger(match, FC_INDEX, 0, index);
  if (match) FcPatternDestroy(match);
  FcCharSetDestroy(set);
  FcPatternDestroy(pattern);
  return path;
}

inline FT_Face Open(FT_Library library, const std::string& file, int index) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), index, &face) != 0) return nullptr;
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_CELL;
  request.height = FT_Long(kCell) << 6;
  FT_Request_Size(face, &request);
  return face;
}

// A screen of black with the line's white box, from kLeft to right.
inline std::vector<int> WhiteBox(int right) {
  std::vector<int> grey(size_t(kWidth) * kHeight, 0);
  for (int y = kTop; y < kTop + kCell; ++y)
    for (int x = kLeft; x < right; ++x) grey[size_t(y) * kWidth + x] = 255;
  return grey;
}

// The glyph just rendered in the face's slot, black over the white box,
// its origin at (originX, baseline).
inline void Blend(std::vector<int>* grey, FT_Face face, int originX, int baseline, int right) {
  const FT_Bitmap& b = face->glyph->bitmap;
  for (unsigned row = 0; row < b.rows; ++row)
    for (unsigned col = 0; col < b.width; ++col) {
      const int x = originX + face->glyph->bitmap_left + int(col), y = baseline - face->glyph->bitmap_top + int(row);
      const int coverage = b.buffer[row * b.pitch + col];
      if (x >= kLeft && x < right && y >= kTop && y < kTop + kCell && coverage)
        (*grey)[size_t(y) * kWidth + x] = (255 * (255 - coverage) + 127) / 255;
    }
}

// What the display holds after the text is drawn at (kLeft, kTop) by the
// given call in the caption's font.
inline std::vector<int> Drawn(const std::string& text, BOOL (*draw)(HDC, int, int, const char*, int)) {
  ConfigureDisplay(kWidth, kHeight, 24);
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFont(kCell, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
  HGDIOBJ old = SelectObject(dc, font);
  EXPECT_TRUE(draw(dc, kLeft, kTop, text.data(), int(text.size())));
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  const std::vector<uint8_t> rgb = DisplayToRgb();
  std::vector<int> grey(size_t(kWidth) * kHeight);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = rgb[i * 3 + 1];
  return grey;
}

inline DWORD ExtentUtf8(const std::string& text) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFont(kCell, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
  HGDIOBJ old = SelectObject(dc, font);
  const DWORD extent = GetTextExtentUtf8(dc, text.data(), int(text.size()));
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return extent;
}

inline int Differences(const std::vector<int>& a, const std::vector<int>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += std::abs(a[i] - b[i]) > 1;
  return n;
}
