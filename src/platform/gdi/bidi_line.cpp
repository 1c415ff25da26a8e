// Levels from FriBidi (paragraph rules, explicit and implicit levels, and,
// since a caption's paragraph is its one line, the trailing blanks at the
// paragraph's level); the reordering is of whole runs, since each run the
// layout shapes has one level.
#include "platform/gdi/bidi_line.h"

#include <fribidi.h>

#include <algorithm>
#include <numeric>

namespace {

bool IsDirectionMark(char32_t c) { return c == 0x200E || c == 0x200F || c == 0x061C; }

}  // namespace

BidiLine ResolveBidiLine(const std::u32string& line) {
  BidiLine out;
  const auto length = FriBidiStrIndex(line.size());
  out.levels.assign(line.size(), 0);
  if (length <= 0) return out;
  const auto* text = reinterpret_cast<const FriBidiChar*>(line.data());
  std::vector<FriBidiCharType> types(line.size());
  std::vector<FriBidiBracketType> brackets(line.size());
  std::vector<FriBidiLevel> levels(line.size());
  fribidi_get_bidi_types(text, length, types.data());
  fribidi_get_bracket_types(text, length, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  // Zero is FriBidi out of memory: the line stays left to right in text order.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()) == 0)
    return out;
  for (size_t i = 0; i < line.size(); ++i) {
    const bool steers = FRIBIDI_IS_EXPLICIT(types[i]) || FRIBIDI_IS_ISOLATE(types[i]) || IsDirectionMark(line[i]);
    out.levels[i] = steers ? -1 : levels[i];
  }
  return out;
}

// From the highest level down to the lowest odd one, every stretch of runs
// at that level or above turns round.
std::vector<size_t> VisualOrder(const std::vector<int>& runLevels) {
  std::vector<size_t> order(runLevels.size());
  std::iota(order.begin(), order.end(), size_t(0));
  if (runLevels.empty()) return order;
  const auto [low, high] = std::minmax_element(runLevels.begin(), runLevels.end());
  const int lowestOdd = *low | 1;
  for (int level = *high; level >= lowestOdd; --level) {
    for (size_t i = 0; i < order.size();) {
      if (runLevels[order[i]] < level) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < order.size() && runLevels[order[end]] >= level) ++end;
      std::reverse(order.begin() + long(i), order.begin() + long(end));
      i = end;
    }
  }
  return order;
}
