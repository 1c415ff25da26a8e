// The area filter's weights and its row fetch, in 16-bit fixed point: a
// weight is a share of kAreaOne (2^16, one less where one tap takes it all),
// and each product keeps its high 16 bits, (value x weight) >> 16. The
// lines' sums are colour values times 256 (at most 65,280); the second sum
// adds 128 and drops 8 bits. Weights are rounded from their running total,
// so an output position's add up to exactly kAreaOne and an even colour
// stays that colour. Both sums run eight lanes at a time where SSE2 exists;
// the plain loops do the same arithmetic for the rest.
#include "picture/area_filter.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kRowsAhead = 8;  // stored rows asked ahead when summing columns

inline uint16_t Weighted(uint32_t value, uint32_t weight) { return static_cast<uint16_t>((value * weight) >> 16); }

// Calls put(position, weight) for each stored position that output position
// k covers, n stored onto m output positions with n > m. Output position k
// covers [k n, (k + 1) n) in m-ths of a stored position.
template <class Put>
void CoveredWeights(int k, int n, int m, Put put) {
  const int64_t low = int64_t{k} * n, high = low + n;
  int64_t before = 0;
  for (int i = static_cast<int>(low / m); int64_t{i} * m < high; ++i) {
    const int64_t end = std::min<int64_t>(int64_t{i + 1} * m, high);
    const int64_t upTo = ((end - low) * kAreaOne + n / 2) / n;
    put(i, static_cast<uint16_t>(upTo - before));
    before = upTo;
  }
}

int CoveredFrom(int k, int n, int m) { return static_cast<int>(int64_t{k} * n / m); }
// One past the last stored position that output position k covers.
int CoveredTo(int k, int n, int m) { return static_cast<int>((int64_t{k + 1} * n + m - 1) / m); }

// Lines are stored rows: the weighted sum of bytes [from, from + bytes) of
// the rows under the output row, all of them in one pass. The two rows after
// them (`ahead`, null past the picture) are asked into the cache on the way,
// for the next output row.
void SumRows(uint8_t* const* rows, int first, int taps, const uint16_t* weights, int from, int bytes,
             const uint8_t* const* ahead, uint16_t* sums) {
  enum { kMaxLines = 8 };
  const uint8_t* line[kMaxLines];
  uint16_t weight[kMaxLines];
  // Padding weighs 0; more lines than kMaxLines (a picture shrunk eight
  // times) are added in further passes.
  int count = 0;
  bool add = false;
  for (int j = 0; j <= taps; ++j) {
    if (j < taps && weights[j] != 0) {
      line[count] = rows[first + j] + from;
      weight[count++] = weights[j];
    }
    if (count == 0 || (count < kMaxLines && j < taps)) continue;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i w[kMaxLines];
    for (int l = 0; l < count; ++l) w[l] = _mm_set1_epi16(static_cast<short>(weight[l]));
    for (; i + 16 <= bytes; i += 16) {
      if ((i & 63) == 0) {
        for (int a = 0; a < 2; ++a)
          if (ahead[a]) _mm_prefetch(reinterpret_cast<const char*>(ahead[a] + i), _MM_HINT_T0);
      }
      auto* s = reinterpret_cast<__m128i*>(sums + i);
      __m128i low = add ? _mm_loadu_si128(s) : zero, high = add ? _mm_loadu_si128(s + 1) : zero;
      for (int l = 0; l < count; ++l) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line[l] + i));
        // Each byte times 256 in the high half of a lane, weighted.
        low = _mm_add_epi16(low, _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, p), w[l]));
        high = _mm_add_epi16(high, _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, p), w[l]));
      }
      _mm_storeu_si128(s, low);
      _mm_storeu_si128(s + 1, high);
    }
#endif
    for (; i < bytes; ++i) {
      uint32_t total = add ? sums[i] : 0;
      for (int l = 0; l < count; ++l) total += Weighted(line[l][i] << 8, weight[l]);
      sums[i] = static_cast<uint16_t>(total);
    }
    count = 0;
    add = true;
  }
}

// One line sum of three bytes: `taps` pixels from `pixel` on, weighted.
void SumPixels(const uint8_t* pixel, int taps, const uint16_t* weights, uint16_t* sums) {
  uint32_t b = 0, g = 0, red = 0;
  for (int j = 0; j < taps; ++j, pixel += 3) {
    const uint32_t w = weights[j];
    b += Weighted(pixel[0] << 8, w), g += Weighted(pixel[1] << 8, w), red += Weighted(pixel[2] << 8, w);
  }
  sums[0] = static_cast<uint16_t>(b), sums[1] = static_cast<uint16_t>(g), sums[2] = static_cast<uint16_t>(red);
}

// Transposed: lines are stored columns, summed in stored rows [from, to) for
// each output row of the block, all of them in one sweep over the rows.
void SumColumns(const PictureStore& s, PictureStore::AreaSums* block) {
  const AreaLines& lines = s.areaLines;
  const int taps = lines.taps, rowBytes = 3 * s.width;
#if defined(__SSE2__)
  // Up to five lines: sixteen bytes of a row hold them, weighed in two
  // vectors of lanes (w0 w0 w0 w1 w1 w1 w2 w2 | w2 w3 w3 w3 w4 w4 w4 0), and
  // lanes c, c + 3 ... c + 12 are added into lane c. Near a row's end the
  // plain loop reads exactly the bytes.
  __m128i wLow[kAreaBlockRows], wHigh[kAreaBlockRows];
  bool wide[kAreaBlockRows];
  for (int b = 0; b < block->count; ++b) {
    const uint16_t* w = lines.weights + (block->first + b) * taps;
    uint16_t lanes[16] = {};
    for (int j = 0; j < taps && j < 5; ++j) lanes[3 * j] = lanes[3 * j + 1] = lanes[3 * j + 2] = w[j];
    wLow[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
    wHigh[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 8));
    wide[b] = taps <= 5 && 3 * lines.first[block->first + b] + 16 <= rowBytes;
  }
  const __m128i zero = _mm_setzero_si128();
#endif
  // The window of the block's lines in each row, asked ahead into the cache.
  const int windowFrom = 3 * lines.first[block->first];
  const int windowTo = 3 * (lines.first[block->first + block->count - 1] + taps);
  for (int r = block->from; r < block->to; ++r) {
#if defined(__SSE2__)
    if (r + kRowsAhead < block->to)
      for (int at = windowFrom; at < windowTo; at += 64)
        _mm_prefetch(reinterpret_cast<const char*>(s.rows[r + kRowsAhead] + at), _MM_HINT_T0);
#endif
    const int at = 3 * (r - block->from);
    for (int b = 0; b < block->count; ++b) {
      const int v = block->first + b;
      const uint8_t* pixel = s.rows[r] + 3 * lines.first[v];
#if defined(__SSE2__)
      if (wide[b]) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
        const __m128i low = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, p), wLow[b]);
        const __m128i high = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, p), wHigh[b]);
        __m128i total = _mm_add_epi16(low, _mm_srli_si128(low, 6));  // lanes c, c + 3
        total = _mm_add_epi16(total, _mm_srli_si128(low, 12));        // c + 6 for c < 2
        total = _mm_add_epi16(total, _mm_slli_si128(high, 4));        // c + 6 for c = 2
        total = _mm_add_epi16(total, _mm_srli_si128(high, 2));        // c + 9
        total = _mm_add_epi16(total, _mm_srli_si128(high, 8));        // c + 12
        // Four lanes written; the next row's sums cover the fourth.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(block->sums[b] + at), total);
        continue;
      }
#endif
      SumPixels(pixel, taps, lines.weights + v * taps, block->sums[b] + at);
    }
  }
}

// Output pixel 2p + half from its pair's sums (which start at the pair's
// first position).
void PutPixel(const uint16_t* sums, const AreaPairs& pairs, int p, int half, uint8_t* out) {
  const uint16_t(*w)[8] = pairs.weights + p * pairs.taps;
  sums += 3 * half;
  for (int c = 0; c < 3; ++c) {
    uint32_t total = 128;
    for (int q = 0; q < pairs.taps; ++q) total += Weighted(sums[3 * q + c], w[q][3 * half + c]);
    out[c] = static_cast<uint8_t>(total >> 8);
  }
}

// Pair p's six bytes, pixel 2p first, in the low 48 bits. Taps: the pairs'
// tap count when small and known, else 0.
template <int Taps>
uint64_t PairBytes(const uint16_t* sums, const AreaPairs& pairs, int p) {
  const int taps = Taps ? Taps : pairs.taps;
  uint8_t bytes[8] = {};
#if defined(__SSE2__)
  const __m128i* w = reinterpret_cast<const __m128i*>(pairs.weights + p * taps);
  __m128i total = _mm_set1_epi16(128);
  for (int q = 0; q < taps; ++q) {
    const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 3 * q));
    total = _mm_add_epi16(total, _mm_mulhi_epu16(value, _mm_loadu_si128(w + q)));
  }
  total = _mm_srli_epi16(total, 8);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(total, total));
#else
  PutPixel(sums, pairs, p, 0, bytes);
  PutPixel(sums, pairs, p, 1, bytes + 3);
#endif
  uint64_t value;
  std::memcpy(&value, bytes, 8);
  return value & 0xFFFFFFFFFFFF;
}

// Output pixels along layout columns [kLow, kHigh] (walked downward when
// mirrored), sums starting at stored position `from`.
template <int Taps, bool Mirrored>
void PutPairs(const uint16_t* sums, const AreaPairs& pairs, int from, int kLow, int kHigh, uint8_t* out) {
  const int n = kHigh - kLow + 1;
  auto sumsOf = [&](int p) { return sums + 3 * (pairs.first[p] - from); };
  auto layoutOf = [&](int i) { return Mirrored ? kHigh - i : kLow + i; };
  int i = 0;
  // A first pixel whose pair partner lies outside the range goes alone.
  if ((layoutOf(0) & 1) != (Mirrored ? 1 : 0)) {
    const int k = layoutOf(0);
    PutPixel(sumsOf(k / 2), pairs, k / 2, k & 1, out);
    i = 1;
  }
  for (; i + 2 <= n; i += 2) {
    const int p = layoutOf(i) / 2;
    uint64_t six = PairBytes<Taps>(sumsOf(p), pairs, p);
    if (Mirrored) six = (six >> 24) | ((six & 0xFFFFFF) << 24);
    // Eight bytes while a pixel follows to cover the last two.
    if (i + 3 <= n) {
      std::memcpy(out + 3 * i, &six, 8);
    } else {
      std::memcpy(out + 3 * i, &six, 4);
      const auto rest = static_cast<uint16_t>(six >> 32);
      std::memcpy(out + 3 * i + 4, &rest, 2);
    }
  }
  if (i < n) {
    const int k = layoutOf(i);
    PutPixel(sumsOf(k / 2), pairs, k / 2, k & 1, out + 3 * i);
  }
}

template <bool Mirrored>
void PutPairsOf(const uint16_t* sums, const AreaPairs& pairs, int from, int kLow, int kHigh, uint8_t* out) {
  switch (pairs.taps) {
    case 2: return PutPairs<2, Mirrored>(sums, pairs, from, kLow, kHigh, out);
    case 3: return PutPairs<3, Mirrored>(sums, pairs, from, kLow, kHigh, out);
    case 4: return PutPairs<4, Mirrored>(sums, pairs, from, kLow, kHigh, out);
    case 5: return PutPairs<5, Mirrored>(sums, pairs, from, kLow, kHigh, out);
    case 6: return PutPairs<6, Mirrored>(sums, pairs, from, kLow, kHigh, out);
    case 7: return PutPairs<7, Mirrored>(sums, pairs, from, kLow, kHigh, out);
    default: return PutPairs<0, Mirrored>(sums, pairs, from, kLow, kHigh, out);
  }
}

// The two stored rows after output row v's, from byte `from` on.
std::array<const uint8_t*, 2> RowsAhead(const PictureStore& s, int v, int from) {
  std::array<const uint8_t*, 2> ahead{};
  const int next = s.areaLines.first[v] + s.areaLines.taps;
  for (int a = 0; a < 2; ++a)
    if (next + a < s.height) ahead[a] = s.rows[next + a] + 3 * from;
  return ahead;
}

}  // namespace

void BuildAreaLines(AreaLines* lines, int n, int m) {
  int taps = 1;
  for (int k = 0; n > m && k < m; ++k) taps = std::max(taps, CoveredTo(k, n, m) - CoveredFrom(k, n, m));
  lines->taps = static_cast<int16_t>(taps);
  for (int k = 0; k < m; ++k) {
    // Near the end the window starts earlier, so it never passes n.
    const int first = std::min(CoveredFrom(k, n, m), n - taps);
    lines->first[k] = static_cast<int16_t>(first);
    uint16_t* w = lines->weights + k * taps;
    std::fill(w, w + taps, 0);
    if (n <= m) {
      w[0] = kAreaOne - 1;
      continue;
    }
    CoveredWeights(k, n, m, [&](int i, uint16_t weight) { w[i - first] = weight; });
  }
}

void BuildAreaPairs(AreaPairs* pairs, int n, int m) {
  const int count = (m + 1) / 2;
  // Pixel 2p reads from the pair's first position on, pixel 2p + 1 from the
  // one after it.
  int taps = 1;
  for (int p = 0; p < count; ++p) {
    const int first = CoveredFrom(2 * p, n, m);
    taps = std::max(taps, CoveredTo(2 * p, n, m) - first);
    if (2 * p + 1 < m) taps = std::max(taps, CoveredTo(2 * p + 1, n, m) - first - 1);
  }
  pairs->taps = static_cast<int16_t>(taps);
  for (int p = 0; p < count; ++p) {
    const int first = CoveredFrom(2 * p, n, m);
    pairs->first[p] = static_cast<int16_t>(first);
    uint16_t(*w)[8] = pairs->weights + p * taps;
    std::memset(w, 0, sizeof *w * taps);
    for (int half = 0; half < 2 && 2 * p + half < m; ++half) {
      CoveredWeights(2 * p + half, n, m, [&](int i, uint16_t weight) {
        for (int c = 0; c < 3; ++c) w[i - first - half][3 * half + c] = weight;
      });
    }
  }
}

void FetchAreaRow(const PictureStore& s, int v, int u, int n, uint8_t* out) {
  const AreaLines& lines = s.areaLines;
  const AreaPairs& pairs = s.areaPairs;
  // Layout columns in output order; a mirrored layout walks them downward.
  const bool mirrored = s.Orientation & 2;
  const int kLow = mirrored ? s.outputWidth - u - n : u, kHigh = kLow + n - 1;
  const int across = (s.Orientation & 1) ? s.height : s.width;
  const int from = s.areaColumnsShrink ? pairs.first[kLow / 2] : s.ColumnMap[kLow];
  const int to = s.areaColumnsShrink ? std::min(pairs.first[kHigh / 2] + pairs.taps + 1, across)
                                     : s.ColumnMap[kHigh] + 1;
  PictureStore::AreaSums& block = s.areaSums;
  const uint16_t* sums;
  if (s.Orientation & 1) {
    // The block of output rows around v, unless its sums are at hand.
    if (block.layout != s.layoutCount || v < block.first || v >= block.first + block.count || from != block.from ||
        to != block.to) {
      block.layout = s.layoutCount;
      block.first = static_cast<int16_t>(v - v % kAreaBlockRows);
      block.count = static_cast<int16_t>(std::min<int>(kAreaBlockRows, s.outputHeight - block.first));
      block.from = static_cast<int16_t>(from);
      block.to = static_cast<int16_t>(to);
      SumColumns(s, &block);
    }
    sums = block.sums[v - block.first];
  } else {
    block.layout = 0;
    SumRows(s.rows, lines.first[v], lines.taps, lines.weights + v * lines.taps, 3 * from, 3 * (to - from),
            RowsAhead(s, v, from).data(), block.sums[0]);
    sums = block.sums[0];
  }
  if (s.areaColumnsShrink && mirrored) return PutPairsOf<true>(sums, pairs, from, kLow, kHigh, out);
  if (s.areaColumnsShrink) return PutPairsOf<false>(sums, pairs, from, kLow, kHigh, out);

  // Shown larger along the row: the nearest lower position's sums.
  for (int i = 0; i < n; ++i) {
    const uint16_t* p = sums + 3 * (s.ColumnMap[mirrored ? kHigh - i : kLow + i] - from);
    for (int c = 0; c < 3; ++c) out[3 * i + c] = static_cast<uint8_t>((p[c] + 128) >> 8);
  }
}
