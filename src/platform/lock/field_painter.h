// Draws the password field: a panel with one dot per character typed (never
// the characters), a line of state under it ("Wrong password", the pause,
// Caps Lock) and the whole at the field's opacity, into a premultiplied
// ARGB8888 buffer. Text comes from a sans-serif font through fontconfig and
// FreeType; without one the dots and panel still show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FieldLook {
  size_t dots = 0;
  bool capsLock = false;
  std::string message;  // empty: none
  int opacity = 255;
};

inline constexpr int kFieldWidth = 400;
inline constexpr int kFieldHeight = 120;

class FieldPainter {
 public:
  FieldPainter();
  ~FieldPainter();
  FieldPainter(const FieldPainter&) = delete;
  FieldPainter& operator=(const FieldPainter&) = delete;
  // pixels: kFieldWidth x kFieldHeight, rows of kFieldWidth.
  void Draw(uint32_t* pixels, const FieldLook& look) const;

 private:
  void Text(uint32_t* pixels, const std::string& text, int baseline, uint32_t colour) const;
  struct Font;
  Font* font_ = nullptr;
};
