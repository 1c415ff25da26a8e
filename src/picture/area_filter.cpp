// The area filter's weights and its row fetch. Weights are fixed-point shares
// of kAreaOne (2^15), rounded from the running total so that each output
// position's weights add up to exactly kAreaOne and an even colour stays
// exactly that colour. Sums stay within 32 bits: the lines' sum is at most
// 255 x 2^15, cut to 16 bits before the second sum.
#include "picture/area_filter.h"

#include <algorithm>

namespace {

static_assert(kAreaOne == 1 << 15 && kMaxFullSide < kAreaOne);
constexpr int kLineShift = 7, kPixelShift = 23;  // 15 + 15 - 7 bits to drop at the end

// Lines are stored rows: the weighted sum of `count` rows from `first`, over
// bytes [from, from + bytes) of each.
void SumRows(uint8_t* const* rows, int first, int count, const uint16_t* weights, int from, int bytes,
             uint32_t* sums) {
  const uint8_t* row = rows[first] + from;
  const uint32_t w0 = weights[0];
  for (int i = 0; i < bytes; ++i) sums[i] = w0 * row[i];
  for (int j = 1; j < count; ++j) {
    row = rows[first + j] + from;
    const uint32_t w = weights[j];
    for (int i = 0; i < bytes; ++i) sums[i] += w * row[i];
  }
  for (int i = 0; i < bytes; ++i) sums[i] = (sums[i] + (1u << (kLineShift - 1))) >> kLineShift;
}

// Transposed: lines are stored columns from `first`, summed in stored rows
// [from, to), three bytes each.
void SumColumns(uint8_t* const* rows, int first, int count, const uint16_t* weights, int from, int to,
                uint32_t* sums) {
  for (int r = from; r < to; ++r, sums += 3) {
    const uint8_t* pixel = rows[r] + 3 * first;
    uint32_t b = 1u << (kLineShift - 1), g = b, red = b;
    for (int j = 0; j < count; ++j, pixel += 3) {
      b += weights[j] * uint32_t{pixel[0]};
      g += weights[j] * uint32_t{pixel[1]};
      red += weights[j] * uint32_t{pixel[2]};
    }
    sums[0] = b >> kLineShift, sums[1] = g >> kLineShift, sums[2] = red >> kLineShift;
  }
}

}  // namespace

void BuildAreaAxis(AreaAxis* axis, int n, int m) {
  int32_t at = 0;
  for (int k = 0; k < m; ++k) {
    axis->start[k] = at;
    if (n <= m) {
      axis->count[k] = 1;
      axis->weights[at++] = kAreaOne;
      continue;
    }
    // Output position k covers [k n, (k + 1) n) in m-ths of a stored position.
    const int64_t low = int64_t{k} * n, high = low + n;
    const int first = static_cast<int>(low / m);
    int32_t before = 0;
    int i = first;
    for (; int64_t{i} * m < high; ++i) {
      const int64_t end = std::min<int64_t>(int64_t{i + 1} * m, high);
      const auto upTo = static_cast<int32_t>(((end - low) * kAreaOne + n / 2) / n);
      axis->weights[at++] = static_cast<uint16_t>(upTo - before);
      before = upTo;
    }
    axis->count[k] = static_cast<int16_t>(i - first);
  }
}

void FetchAreaRow(const PictureStore& s, int v, int u, int n, uint8_t* out) {
  const AreaAxis& across = s.columnFilter;
  const AreaAxis& down = s.rowFilter;
  // Layout columns in output order; a mirrored layout walks them downward.
  const bool mirrored = s.Orientation & 2;
  const int k0 = mirrored ? s.outputWidth - 1 - u : u, step = mirrored ? -1 : 1;
  const int kLow = mirrored ? k0 - (n - 1) : k0, kHigh = kLow + n - 1;
  const int from = s.ColumnMap[kLow], to = s.ColumnMap[kHigh] + across.count[kHigh];
  const uint16_t* lineWeights = down.weights + down.start[v];
  uint32_t* sums = s.areaSums;
  if (s.Orientation & 1)
    SumColumns(s.rows, s.RowMap[v], down.count[v], lineWeights, from, to, sums);
  else
    SumRows(s.rows, s.RowMap[v], down.count[v], lineWeights, 3 * from, 3 * (to - from), sums);

  for (int i = 0, k = k0; i < n; ++i, k += step, out += 3) {
    const uint32_t* p = sums + 3 * (s.ColumnMap[k] - from);
    const uint16_t* w = across.weights + across.start[k];
    uint32_t b = 1u << (kPixelShift - 1), g = b, r = b;
    for (int j = 0, count = across.count[k]; j < count; ++j, p += 3) {
      b += w[j] * p[0];
      g += w[j] * p[1];
      r += w[j] * p[2];
    }
    out[0] = static_cast<uint8_t>(b >> kPixelShift);
    out[1] = static_cast<uint8_t>(g >> kPixelShift);
    out[2] = static_cast<uint8_t>(r >> kPixelShift);
  }
}
