// BMP decode speed in megapixels per second for 8-bit, 24-bit and RLE8
// pictures of 4000 x 3000, against stb_image on the same bytes in the same run.
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "decode/decode.h"
#include "platform/system.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Row lengths of 4000 bytes at 8 bits and 12000 at 24 are both multiples of 4, so Plain adds no
// row padding. A width that breaks this would need it, since BMP rows end on 4-byte boundaries.
constexpr int kWidth = 4000, kHeight = 3000;

// Appends the low n bytes of v, lowest first, as BMP stores its numbers: 1078 (0x436) with n = 4
// becomes 36 04 00 00. n must not exceed 4, the width of v.
void Put(Bytes* b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes Header(int bits, int compression, const Bytes& pixels) {
  // The table is 256 entries of 4 bytes. With the 54 bytes of the two headers the pixels start at
  // 1078, or at 54 for 24 bits, which has no table.
  const int table = bits == 24 ? 0 : 1024;
  Bytes b = {'B', 'M'};
  Put(&b, 54 + table + pixels.size(), 4);
  Put(&b, 0, 4);
  Put(&b, 54 + table, 4);
  for (uint32_t v : {40u, uint32_t(kWidth), uint32_t(kHeight)}) Put(&b, v, 4);
  Put(&b, 1, 2);
  Put(&b, bits, 2);
  for (uint32_t v : {uint32_t(compression), uint32_t(pixels.size()), 2835u, 2835u, 0u, 0u}) Put(&b, v, 4);
  // Multiplying by 0x010101 repeats i in blue, green and red and leaves the fourth byte 0, so an
  // index is its own grey level.
  for (int i = 0; i < table / 4; ++i) Put(&b, i * 0x010101u, 4);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// A smooth picture with some noise, as photographs are.
uint8_t Shade(int x, int y) { return static_cast<uint8_t>((x / 7 + y / 5 + (x * y % 13)) & 0xFF); }

Bytes Plain(int bits) {
  Bytes px;
  // x counts bytes here, not pixels: at 24 bits it runs to 12000 and each channel gets its own
  // shade.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth * bits / 8; ++x) px.push_back(Shade(x, y));
  return Header(bits, 0, px);
}

// Runs of 1 to 24 pixels, a literal stretch now and then, end of line per row.
Bytes Rle8() {
  Bytes px;
  for (int y = 0; y < kHeight; ++y) {
    int x = 0, k = y;
    while (x < kWidth) {
      // Capped at what is left of the row, so no run crosses its end. With k = 10 the length is 1
      // + 70 % 24 = 23.
      int n = std::min(1 + (k * 7) % 24, kWidth - x);
      // After a zero byte the counts 0, 1 and 2 are escape codes in RLE8, so a literal stretch
      // needs at least 3 pixels.
      if (k % 5 == 0 && n >= 3) {
        px.insert(px.end(), {0, uint8_t(n)});
        for (int i = 0; i < n; ++i) px.push_back(Shade(x + i, y));
        // Literal stretches are padded to an even number of bytes: 23 pixels take one extra zero.
        if (n & 1) px.push_back(0);
      } else {
        px.insert(px.end(), {uint8_t(n), Shade(x, y)});
      }
      x += n;
      ++k;
    }
    px.insert(px.end(), {0, 0});
  }
  // End of bitmap, after the last row's own end of line.
  px.insert(px.end(), {0, 1});
  return Header(8, 1, px);
}

const Bytes& File(int kind) {
  // All three files are built on the first call and kept, and both benchmarks fetch theirs before
  // the timed loop.
  static const Bytes files[] = {Plain(8), Plain(24), Rle8()};
  return files[kind];
}

void Pivora(benchmark::State& state) {
  const Bytes& file = File(static_cast<int>(state.range(0)));
  SetFreeSpaceOverride(1u << 30);
  static PictureStore* store = PictureStore::Create();
  for (auto _ : state) {
    FILE* f = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
    benchmark::DoNotOptimize(DecodeBmp(f, store, nullptr));
    fclose(f);
  }
  // The counter is multiplied by the iterations and divided by the time: 12 megapixels in 40 ms
  // show as 300 MP/s.
  state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Stb(benchmark::State& state) {
  const Bytes& file = File(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int w, h, n;
    uint8_t* p = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 0);
    benchmark::DoNotOptimize(p);
    stbi_image_free(p);
  }
  state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Arguments: 0 = 8-bit, 1 = 24-bit, 2 = RLE8.
BENCHMARK(Pivora)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Stb)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
