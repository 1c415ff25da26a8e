// MapRow: each fetched row mapped in place, passed through, toned through the
// display tables, or dithered by serpentine error diffusion to eight colours
// or black and white, with the errors carried row to row in ErrorRows.
#include <algorithm>
#include <cstring>

#include "picture/display_mapper.h"
#include "shell/program.h"

namespace {

// One channel of one pixel: add the carried error, decide on or off, and
// spread the residual ahead in this row and over three slots of the next.
template <int Dir>
inline bool DitherChannel(int v, int slot, int8_t* cur, int8_t* next) {
  const int s = v + cur[slot];
  const bool on = s >= 128;
  const int k = (on ? s - 255 : s) + 512;
  cur[slot + Dir] = static_cast<int8_t>(cur[slot + Dir] + ErrorShares.share7[k]);
  next[slot - Dir] = static_cast<int8_t>(next[slot - Dir] + ErrorShares.share3[k]);
  next[slot] = static_cast<int8_t>(next[slot] + ErrorShares.share5[k]);
  next[slot + Dir] = ErrorShares.share1[k];
  return on;
}

enum class Source { IndexColour, IndexGrey, TripleColour, TripleGrey };

template <int Dir, Source S>
void DitherPass(const uint8_t* row, uint8_t* out, int n, int8_t* cur[3], int8_t* next[3]) {
  const auto& t = gMapperState.DitherTables;
  for (int j = 0; j < n; ++j) {
    const int i = Dir > 0 ? j : n - 1 - j;
    const int slot = i + 1;
    if constexpr (S == Source::IndexColour || S == Source::TripleColour) {
      const uint8_t* p = S == Source::IndexColour ? row + i : row + 3 * i;
      const int red = S == Source::IndexColour ? t[0][p[0]] : t[0][p[2]];
      const int green = S == Source::IndexColour ? t[1][p[0]] : t[1][p[1]];
      const int blue = S == Source::IndexColour ? t[2][p[0]] : t[2][p[0]];
      int code = DitherChannel<Dir>(red, slot, cur[0], next[0]) ? 4 : 0;
      code |= DitherChannel<Dir>(green, slot, cur[1], next[1]) ? 2 : 0;
      code |= DitherChannel<Dir>(blue, slot, cur[2], next[2]) ? 1 : 0;
      out[i] = static_cast<uint8_t>(code);
    } else {
      const uint8_t* p = row + 3 * i;
      const int grey = S == Source::IndexGrey ? t[3][row[i]] : Luminance(t[0][p[2]], t[1][p[1]], t[2][p[0]]);
      out[i] = DitherChannel<Dir>(grey, slot, cur[0], next[0]) ? 1 : 0;
    }
  }
}

template <Source S>
void Dither(const uint8_t* row, uint8_t* out, int n, bool rightToLeft, int8_t* cur[3], int8_t* next[3]) {
  if (rightToLeft) return DitherPass<-1, S>(row, out, n, cur, next);
  DitherPass<1, S>(row, out, n, cur, next);
}

void Tone(uint8_t* row, int n, bool colour) {
  const auto& t = gMapperState.DisplayTables;
  for (int i = 0; i < n; ++i) {
    uint8_t* p = row + 3 * i;
    const uint8_t blue = t[2][p[0]], green = t[1][p[1]], red = t[0][p[2]];
    if (colour) {
      p[0] = blue, p[1] = green, p[2] = red;
    } else {
      p[0] = p[1] = p[2] = static_cast<uint8_t>(Luminance(red, green, blue));
    }
  }
}

}  // namespace

void DisplayMapper::MapRow(uint8_t* row, int16_t length, int16_t bytesPerPixel) {
  if (length <= 0) return;
  const int n = std::min<int>(length, kErrorSlots - 2);
  const bool triple = bytesPerPixel == 3, colour = gMapperState.colour != 0;
  if (!gMapperState.dither) {
    if (triple) Tone(row, n, colour);
    return;
  }
  const int toggle = gMapperState.ScanToggle ^= 1;
  const bool rightToLeft = toggle == 1;
  int8_t* cur[3];
  int8_t* next[3];
  for (int ch = 0; ch < (colour ? 3 : 1); ++ch) {
    cur[ch] = ErrorRows[ch][toggle];
    next[ch] = ErrorRows[ch][1 - toggle];
    std::memset(next[ch] + (rightToLeft ? n - 1 : 0), 0, 3);
  }
  uint8_t* out = triple ? ScratchRow : row;
  if (!triple) {
    colour ? Dither<Source::IndexColour>(row, out, n, rightToLeft, cur, next)
           : Dither<Source::IndexGrey>(row, out, n, rightToLeft, cur, next);
    return;
  }
  colour ? Dither<Source::TripleColour>(row, out, n, rightToLeft, cur, next)
         : Dither<Source::TripleGrey>(row, out, n, rightToLeft, cur, next);
  std::memcpy(row, ScratchRow, n);
}
