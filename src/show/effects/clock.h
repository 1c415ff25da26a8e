// The clock over the show: the time (and with Clock=2 the date) as the
// locale writes them, large, white with a dark shadow, in the top right
// corner (the caption keeps the bottom left, comments the top left). It
// moves a few pixels each hour against burn-in, and each minute only its
// own box is drawn again: what the picture showed under it is kept.
#pragma once

#include <cstdint>
#include <locale>
#include <string>
#include <vector>

#include "platform/windows.h"

// The lines for a moment: the locale's time ("%X" without its seconds),
// then with mode 2 its date ("%x"). Local time of that calendar second.
std::vector<std::string> ClockLines(int mode, int32_t seconds, const std::locale& locale);
// Pixels the clock stands off its corner in that hour: a few, changing each hour.
POINT ClockDrift(int32_t seconds);
// The first second of the next minute.
inline int32_t NextMinute(int32_t seconds) { return (seconds / 60 + 1) * 60; }

class ClockFace {
 public:
  ClockFace() = default;
  ClockFace(const ClockFace&) = delete;
  ClockFace& operator=(const ClockFace&) = delete;
  ~ClockFace() { Forget(); }

  // Draws the clock over a screen just drawn, keeping what lies under it.
  // Answers the box it covers (empty for none: mode 0, or not 16 or 24 bits).
  RECT Draw(HDC dc, const RECT& client, int mode, int32_t now);
  // A new minute: what lay under the old box goes back, then the clock is
  // drawn anew. Answers the box damaged (both boxes), empty when nothing was.
  RECT Redraw(HDC dc, const RECT& client, int mode, int32_t now);
  // The minute the clock on the screen shows (-1 when none is shown).
  int32_t ShownMinute() const { return shownMinute_; }
  // The screen under the clock is no longer what was kept (a new picture).
  void Forget();

 private:
  RECT Measure(HDC dc, const RECT& client, const std::vector<std::string>& lines, int32_t now, int* height) const;

  HDC keptDc_ = nullptr;
  HBITMAP kept_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  RECT box_{0, 0, 0, 0};
  int32_t shownMinute_ = -1;
};
