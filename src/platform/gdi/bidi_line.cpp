// Levels from FriBidi (paragraph rules, explicit and implicit levels, and,
// since a caption's paragraph is its one line, the trailing blanks at the
// paragraph's level); the reordering is of whole runs, since each run the
// layout shapes has one level.
#include "platform/gdi/bidi_line.h"

#include <fribidi.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

bool IsDirectionMark(char32_t c) { return c == 0x200E || c == 0x200F || c == 0x061C; }

// FriBidi 1.0.8 reads out of bounds on some lines that nest past its deepest
// level (an isolate among overflowing embeddings), so it is never let past
// it: a control that would go deeper, and the one that closes it, are taken
// as boundary neutrals, as the algorithm takes every control it drops.
void KeepNestingShallow(std::vector<FriBidiCharType>& types) {
  struct Opened {
    int level;  // the level outside
    bool isolate;
    bool dropped;
  };
  std::vector<Opened> open;
  int level = 0;
  for (FriBidiCharType& type : types) {
    const bool rtl = type == FRIBIDI_TYPE_RLE || type == FRIBIDI_TYPE_RLO || type == FRIBIDI_TYPE_RLI;
    const bool ltr = type == FRIBIDI_TYPE_LRE || type == FRIBIDI_TYPE_LRO || type == FRIBIDI_TYPE_LRI;
    const bool fsi = type == FRIBIDI_TYPE_FSI;  // the deeper way: its text decides
    if (rtl || ltr || fsi) {
      const int odd = (level + 1) | 1, even = (level + 2) & ~1;
      const int next = fsi ? std::max(odd, even) : rtl ? odd : even;
      const bool dropped = next > FRIBIDI_BIDI_MAX_EXPLICIT_LEVEL;
      open.push_back({level, FRIBIDI_IS_ISOLATE(type) != 0, dropped});
      if (dropped) type = FRIBIDI_TYPE_BN;
      else level = next;
    } else if (type == FRIBIDI_TYPE_PDF) {
      if (open.empty() || open.back().isolate) continue;
      if (open.back().dropped) type = FRIBIDI_TYPE_BN;
      level = open.back().level;
      open.pop_back();
    } else if (type == FRIBIDI_TYPE_PDI) {
      while (!open.empty() && !open.back().isolate) open.pop_back();
      if (open.empty()) continue;
      if (open.back().dropped) type = FRIBIDI_TYPE_BN;
      level = open.back().level;
      open.pop_back();
    }
  }
}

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
  std::vector<FriBidiCharType> resolved = types;
  KeepNestingShallow(resolved);
  fribidi_get_bracket_types(text, length, resolved.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  // Zero is FriBidi out of memory: the line stays left to right in text order.
  if (fribidi_get_par_embedding_levels_ex(resolved.data(), brackets.data(), length, &direction, levels.data()) == 0)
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
