// The Unicode bidirectional algorithm for one line of text, through GNU
// FriBidi: each character's level, and the visual order of runs of one level.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct BidiLine {
  // Per character: its resolved level (odd: right to left), or -1 for a
  // character that only steers the algorithm (an embedding, override,
  // isolate or direction mark), which is not drawn.
  std::vector<int> levels;
};
// The paragraph's direction comes from its first strong character (left to
// right when it has none), as file names and comments are written.
BidiLine ResolveBidiLine(const std::u32string& line);

// Indexes into the runs' levels (runs in the text's order) in the order they
// stand from left to right.
std::vector<size_t> VisualOrder(const std::vector<int>& runLevels);
