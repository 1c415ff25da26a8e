// MapRow: each fetched row mapped in place, passed through, toned through the
// display tables, or dithered by serpentine error diffusion to eight colours
// or black and white, with the errors carried row to row in ErrorRows.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "picture/display_mapper.h"
#include "shell/program.h"

namespace {

// One channel's errors on their way through a row pass, held in registers:
// the share for the next pixel of this row, and the two slots of the next row
// that still take shares from pixels to come. Sums wrap to 8 bits only where
// they are stored or compared: the wrap is the same taken late as step by step.
struct Carry {
  int ahead = 0;   // share 7 of the last pixel, for the next one in this row
  int behind = 0;  // next row, the slot under the last pixel (shares 1 and 5 so far)
  int under = 0;   // next row, the slot after it (share 1 so far)
};

// The four error shares by the sum s = value + carried error (-128..382) rather
// than by the error, so the table load follows the addition directly: the
// error of s is s below 128 and s - 255 from there on.
struct SumShares {
  int8_t share7[512], share1[512], share5[512], share3[512];  // [s + 128]
};

void TakeShares(int8_t* bySum, const int8_t* byError) {
  std::memcpy(bySum, byError + 512 - 128, 256);        // s -128..127
  std::memcpy(bySum + 256, byError + 512 + 128 - 255, 255);  // s 128..382
}

void SharesBySum(SumShares* s) {
  TakeShares(s->share7, ErrorShares.share7);
  TakeShares(s->share1, ErrorShares.share1);
  TakeShares(s->share5, ErrorShares.share5);
  TakeShares(s->share3, ErrorShares.share3);
}

// The rows of the three channels lie this far apart in ErrorRows, so one base
// pointer for this row and one for the next serve all three.
constexpr int kChannelStride = 2 * kErrorSlots;

// One channel of one pixel: add the carried error, decide on or off, spread
// the residual, and store the slot of the next row that is now complete.
template <int Dir, int Ch>
inline bool DitherChannel(int v, int slot, int8_t* cur, int8_t* next, Carry& c, const SumShares& shares) {
  cur += Ch * kChannelStride;
  next += Ch * kChannelStride;
  // Rows of one length keep every error within -127..127; a stale slot past a
  // shorter row can overflow, and then the 8-bit wrap decides as it always has.
  const int carried = static_cast<int8_t>(cur[slot] + c.ahead);
  cur[slot] = static_cast<int8_t>(carried);
  const ptrdiff_t k = static_cast<ptrdiff_t>(v + 128) + carried;  // pointer-wide: one sign extension on the chain
  next[slot - Dir] = static_cast<int8_t>(c.behind + shares.share3[k]);
  c.behind = c.under + shares.share5[k];
  c.under = shares.share1[k];
  c.ahead = shares.share7[k];
  return k >= 256;
}

// After the last pixel (at slot): its share ahead and the two open slots below.
template <int Dir, int Ch>
inline void FinishChannel(int slot, int8_t* cur, int8_t* next, const Carry& c) {
  cur += Ch * kChannelStride;
  next += Ch * kChannelStride;
  cur[slot + Dir] = static_cast<int8_t>(cur[slot + Dir] + c.ahead);
  next[slot] = static_cast<int8_t>(c.behind);
  next[slot + Dir] = static_cast<int8_t>(c.under);
}

enum class Source { IndexColour, IndexGrey, TripleColour, TripleGrey };

template <int Dir, Source S>
void DitherPass(const uint8_t* row, uint8_t* out, int n, int8_t* cur, int8_t* next) {
  const auto& t = gMapperState.DitherTables;
  SumShares shares;
  SharesBySum(&shares);
  constexpr bool kColour = S == Source::IndexColour || S == Source::TripleColour;
  Carry red, green, blue;
  for (int j = 0; j < n; ++j) {
    const int i = Dir > 0 ? j : n - 1 - j;
    const int slot = i + 1;
    if constexpr (kColour) {
      const uint8_t* p = S == Source::IndexColour ? row + i : row + 3 * i;
      const int r = S == Source::IndexColour ? t[0][p[0]] : t[0][p[2]];
      const int g = S == Source::IndexColour ? t[1][p[0]] : t[1][p[1]];
      const int b = t[2][p[0]];
      int code = DitherChannel<Dir, 0>(r, slot, cur, next, red, shares) ? 4 : 0;
      code |= DitherChannel<Dir, 1>(g, slot, cur, next, green, shares) ? 2 : 0;
      code |= DitherChannel<Dir, 2>(b, slot, cur, next, blue, shares) ? 1 : 0;
      out[i] = static_cast<uint8_t>(code);
    } else {
      const uint8_t* p = row + 3 * i;
      const int grey = S == Source::IndexGrey ? t[3][row[i]] : Luminance(t[0][p[2]], t[1][p[1]], t[2][p[0]]);
      out[i] = DitherChannel<Dir, 0>(grey, slot, cur, next, red, shares) ? 1 : 0;
    }
  }
  const int last = Dir > 0 ? n : 1;
  FinishChannel<Dir, 0>(last, cur, next, red);
  if constexpr (kColour) {
    FinishChannel<Dir, 1>(last, cur, next, green);
    FinishChannel<Dir, 2>(last, cur, next, blue);
  }
}

template <Source S>
void Dither(const uint8_t* row, uint8_t* out, int n, bool rightToLeft, int8_t* cur, int8_t* next) {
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
  static_assert(sizeof ErrorRows[0] == kChannelStride);
  int8_t* cur = ErrorRows[0][toggle];
  int8_t* next = ErrorRows[0][1 - toggle];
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
