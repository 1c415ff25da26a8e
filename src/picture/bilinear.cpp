// Bilinear fetch of a level; see bilinear.h. Each output row blends its two
// source rows across the columns it reads (sixteen bytes at a time), then
// each output pixel mixes its two blended neighbours in 16-bit lanes.
#include "picture/bilinear.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <cstring>
#include <new>

void MakeBilinearAxis(int count, int64_t start16, int64_t step16, int sourceCount, BilinearAxis* axis) {
  const size_t n = size_t(std::max(count, 0));
  axis->index.resize(n);
  axis->weight.resize(n);
  axis->lanes.resize(n * 8);
  // Positions to the nearest 1/64 of a pixel, which every path weighs alike.
  const int64_t last = int64_t(std::max(sourceCount - 1, 0)) << 16;
  std::vector<uint8_t> sixtyFourths(n);
  for (int k = 0; k < count; ++k) {
    const int64_t at = (std::clamp<int64_t>(start16 + step16 * k, 0, last) + 512) >> 10;
    axis->index[k] = int32_t(at >> 6);
    sixtyFourths[k] = uint8_t(at & 63);
    const uint16_t w = uint16_t(4 * sixtyFourths[k]);
    axis->weight[k] = w;
    uint16_t* lane = &axis->lanes[size_t(k) * 8];
    for (int c = 0; c < 3; ++c) lane[c] = uint16_t(256 - w), lane[c + 3] = w;
    lane[6] = lane[7] = 0;
  }
  // Groups of four whose eight pixels lie within sixteen bytes of the first.
  const int groups = count / 4;
  axis->shuffles.assign(size_t(groups) * 32, 0x80);
  axis->pairWeights.assign(size_t(groups) * 32, 0);
  for (int g = 0; g < groups; ++g) {
    const int base = axis->index[size_t(g) * 4];
    for (int m = 0; m < 4; ++m) {
      const int k = g * 4 + m;
      const int offset = (axis->index[k] - base) * 3;
      const uint8_t w = sixtyFourths[k];
      for (int c = 0; c < 3; ++c) {
        const int v = 3 * m + c;  // the value's pair: bytes 2v and 2v + 1 of the two registers
        axis->shuffles[size_t(g) * 32 + 2 * v] = uint8_t(std::min(offset + c, 0x80));
        axis->shuffles[size_t(g) * 32 + 2 * v + 1] = uint8_t(std::min(offset + c + 3, 0x80));
        axis->pairWeights[size_t(g) * 32 + 2 * v] = uint8_t(64 - w);
        axis->pairWeights[size_t(g) * 32 + 2 * v + 1] = w;
      }
    }
  }
}

bool BilinearAxis::GroupsFit() const {
  for (size_t g = 0; g * 4 + 3 < index.size(); ++g)
    if ((index[g * 4 + 3] - index[g * 4]) * 3 + 5 >= 16) return false;
  return true;
}

bool BilinearLevel::Allocate(int levelWidth, int levelHeight) {
  width = levelWidth;
  height = levelHeight;
  stride = size_t(levelWidth + 1) * 3 + 2;
  try {
    pixels.assign(stride * size_t(levelHeight + 1), 0);
  } catch (const std::bad_alloc&) {
    pixels.clear();
    width = height = 0;
    return false;
  }
  return true;
}

void BilinearLevel::FinishEdges() {
  for (int y = 0; y < height; ++y) std::memcpy(Row(y) + size_t(width) * 3, Row(y) + size_t(width - 1) * 3, 3);
  std::memcpy(Row(height), Row(height - 1), stride);
}

namespace {

// scratch[i] = (upper[i] * (256 - w) + lower[i] * w + 128) / 256.
void BlendRows(const uint8_t* upper, const uint8_t* lower, int w, size_t bytes, uint8_t* scratch) {
  if (w == 0) {
    std::memcpy(scratch, upper, bytes);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i wUpper = _mm_set1_epi16(int16_t(256 - w)), wLower = _mm_set1_epi16(int16_t(w));
  const __m128i half = _mm_set1_epi16(128);
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wUpper),
                                                   _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wLower)), half);
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wUpper),
                                                   _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wLower)), half);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch + i),
                     _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
  }
  for (; i < bytes; ++i) scratch[i] = uint8_t((upper[i] * (256 - w) + lower[i] * w + 128) >> 8);
}

// Two output pixels a step: each pixel's pair of neighbours (six bytes, read
// as eight) in 16-bit lanes, times its lanes of weights, the second
// neighbour's lanes shifted onto the first's. Each pixel is stored as four
// bytes, the fourth overwritten by the next; the last pixels go one by one,
// so nothing is written past the row.
void MixColumns(const uint8_t* blended, const BilinearAxis& columns, int from, int count, uint8_t* out) {
  const int32_t* index = columns.index.data();
  const __m128i* lanes = reinterpret_cast<const __m128i*>(columns.lanes.data());
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  int k = 0;
  for (; k + 2 < count; k += 2) {
    uint64_t a, b;
    std::memcpy(&a, blended + size_t(index[k] - from) * 3, 8);
    std::memcpy(&b, blended + size_t(index[k + 1] - from) * 3, 8);
    const __m128i ma = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(a)), zero), _mm_loadu_si128(lanes + k));
    const __m128i mb = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(b)), zero), _mm_loadu_si128(lanes + k + 1));
    const __m128i sa = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(ma, _mm_srli_si128(ma, 6)), half), 8);
    const __m128i sb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(mb, _mm_srli_si128(mb, 6)), half), 8);
    const __m128i both = _mm_packus_epi16(sa, sb);  // bytes 0-2 pixel a, 8-10 pixel b
    const uint32_t pa = uint32_t(_mm_cvtsi128_si32(both)), pb = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(both, 8)));
    uint8_t* o = out + size_t(k) * 3;
    std::memcpy(o, &pa, 4);
    std::memcpy(o + 3, &pb, 4);
  }
  const uint16_t* weight = columns.weight.data();
  for (; k < count; ++k) {
    const uint8_t* p = blended + size_t(index[k] - from) * 3;
    const int w = weight[k];
    for (int c = 0; c < 3; ++c) out[size_t(k) * 3 + c] = uint8_t((p[c] * (256 - w) + p[c + 3] * w + 128) >> 8);
  }
}

// Four output pixels a step, where each group's pixels lie within sixteen
// bytes: one load, the channel pairs shuffled into place, each pair mixed
// by one multiply-add in 1/64 (64 - w, w), twelve bytes stored (sixteen
// written, the last four overwritten by the next group or left in the
// scratch-free tail, which goes one by one).
__attribute__((target("ssse3"))) void MixColumnsShuffled(const uint8_t* blended, const BilinearAxis& columns,
                                                           int from, int count, uint8_t* out) {
  const int32_t* index = columns.index.data();
  const auto* shuffles = reinterpret_cast<const __m128i*>(columns.shuffles.data());
  const auto* weights = reinterpret_cast<const __m128i*>(columns.pairWeights.data());
  const __m128i half = _mm_set1_epi16(32);
  int k = 0;
  for (int g = 0; k + 4 < count - 2; k += 4, ++g) {
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + size_t(index[k] - from) * 3));
    const __m128i first = _mm_maddubs_epi16(_mm_shuffle_epi8(source, _mm_loadu_si128(shuffles + 2 * g)),
                                            _mm_loadu_si128(weights + 2 * g));
    const __m128i second = _mm_maddubs_epi16(_mm_shuffle_epi8(source, _mm_loadu_si128(shuffles + 2 * g + 1)),
                                             _mm_loadu_si128(weights + 2 * g + 1));
    const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(first, half), 6),
                                           _mm_srli_epi16(_mm_add_epi16(second, half), 6));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(k) * 3), bytes);
  }
  const uint16_t* weight = columns.weight.data();
  for (; k < count; ++k) {
    const uint8_t* p = blended + size_t(index[k] - from) * 3;
    const int w = weight[k];
    for (int c = 0; c < 3; ++c) out[size_t(k) * 3 + c] = uint8_t((p[c] * (256 - w) + p[c + 3] * w + 128) >> 8);
  }
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

}  // namespace

void BilinearRows(const BilinearLevel& level, const BilinearAxis& columns, const BilinearAxis& rows, int first,
                  int count, uint8_t* out, ptrdiff_t outStride, uint8_t* scratch) {
  const int width = int(columns.index.size());
  if (width == 0 || level.width == 0) return;
  const int from = columns.index.front();
  const int to = columns.index.back() + 1;  // the last pixel read, the repeated one at most
  // The blended row's bytes: pixels from..to, and the two spare bytes the
  // eight-byte reads of the last pair reach.
  const size_t bytes = size_t(to - from + 1) * 3 + 2;
  const bool shuffled = HasSsse3() && columns.GroupsFit();
  for (int k = 0; k < count; ++k) {
    const int y = rows.index[first + k];
    BlendRows(level.Row(y) + size_t(from) * 3, level.Row(y + 1) + size_t(from) * 3, rows.weight[first + k], bytes,
              scratch);
    if (shuffled) MixColumnsShuffled(scratch, columns, from, width, out + outStride * k);
    else MixColumns(scratch, columns, from, width, out + outStride * k);
  }
}
