// Picture engine hot paths: Reset of a 4 MB picture (kept row blocks versus
// blocks freed in between), and GetRow + MapRow on a 1920-pixel row for each
// mapping, beside plain memcpy of the same row and, for the dithering, a
// textbook Floyd-Steinberg loop as the yardsticks. A 24-megapixel photo drawn
// for a 1920 x 1080 screen: the area filter against nearest sampling.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_photo.h"
#include "decode/decode.h"
#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "platform/system.h"
#include "shell/program.h"

namespace {

constexpr int kRow = 1920;

struct Engine {
  Engine() {
    SetFreeSpaceOverride(1u << 30);
    BuildErrorShares();
    gPictureStore = PictureStore::Create();
    gDisplayMapper = DisplayMapper::Create();
  }
  ~Engine() {
    DisplayMapper::Destroy(gDisplayMapper);
    PictureStore::Destroy(gPictureStore);
  }
};

// Reset of 2000 x 2000 one-byte rows over a store that already holds them.
void BM_ResetKeptRows(benchmark::State& state) {
  Engine engine;
  gPictureStore->Reset(2000, 2000, 1, 1, 1, 0, 75);
  for (auto _ : state) {
    gPictureStore->Reset(2000, 2000, 1, 1, 1, 0, 75);
    benchmark::DoNotOptimize(gPictureStore->rows[1999][0]);
  }
}
BENCHMARK(BM_ResetKeptRows)->Unit(benchmark::kMillisecond);

// The same after a small picture released most rows: the cost of fresh blocks.
void BM_ResetAfterSmallPicture(benchmark::State& state) {
  Engine engine;
  for (auto _ : state) {
    state.PauseTiming();
    gPictureStore->Reset(16, 16, 1, 1, 1, 0, 75);
    state.ResumeTiming();
    gPictureStore->Reset(2000, 2000, 1, 1, 1, 0, 75);
    benchmark::DoNotOptimize(gPictureStore->rows[1999][0]);
  }
}
BENCHMARK(BM_ResetAfterSmallPicture)->Unit(benchmark::kMillisecond);

void BM_MemcpyRow(benchmark::State& state) {
  std::vector<uint8_t> from(3 * kRow, 7), to(3 * kRow);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
  state.SetBytesProcessed(state.iterations() * 3 * kRow);
}
BENCHMARK(BM_MemcpyRow);

// Yardstick: textbook Floyd-Steinberg in plain C, left to right, int error rows
// in sixteenths, each channel thresholded at 128: three-byte rows to eight
// colours (channels = 3) or one-byte grey rows to black and white (channels = 1).
void BM_TextbookFloydSteinberg(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  std::vector<uint8_t> row(channels * kRow), out(kRow);
  std::vector<int> errors[2] = {std::vector<int>(channels * (kRow + 2)), std::vector<int>(channels * (kRow + 2))};
  int y = 0;
  for (auto _ : state) {
    for (int x = 0; x < kRow * channels; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 3);
    int* cur = errors[y & 1].data();
    int* next = errors[(y + 1) & 1].data();
    std::memset(next, 0, sizeof(int) * channels * (kRow + 2));
    for (int x = 0; x < kRow; ++x) {
      int code = 0;
      for (int c = 0; c < channels; ++c) {
        const int at = (x + 1) * channels + c;
        const int v = row[x * channels + c] + cur[at] / 16;
        const int level = v < 128 ? 0 : 255;
        const int e = v - level;
        cur[at + channels] += e * 7;
        next[at - channels] += e * 3;
        next[at] += e * 5;
        next[at + channels] += e;
        code = code * 2 + (level ? 1 : 0);
      }
      out[x] = static_cast<uint8_t>(code);
    }
    benchmark::DoNotOptimize(out.data());
    ++y;
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_TextbookFloydSteinberg)->ArgName("channels")->Arg(3)->Arg(1);

enum Mapping { kPassThrough, kToning, kColourDither, kBlackWhiteDither };

// Arguments: mapping, bytes per pixel.
void BM_FetchAndMap(benchmark::State& state) {
  Engine engine;
  const auto mapping = static_cast<Mapping>(state.range(0));
  const auto bpp = static_cast<int16_t>(state.range(1));
  PictureStore& store = *gPictureStore;
  store.Reset(kRow, bpp == 1 ? 1080 : 694, 1, 1, bpp, 0, 75);
  store.SetGreyPalette();
  std::vector<uint8_t> plane(kRow);
  for (int y = 0; y < store.height; ++y) {
    for (int x = 0; x < kRow; ++x) plane[x] = static_cast<uint8_t>(x * 7 + y * 3);
    store.PutRow(0, static_cast<int16_t>(y), plane.data(), plane.data(), plane.data(), kRow, -1);
  }
  store.Layout(kRow, 1080, 96, 96, 0, 1, 1, 0);
  PaletteBlock block;
  store.RankedPalette(&block);
  const bool dither = mapping == kColourDither || mapping == kBlackWhiteDither;
  gDisplayMapper->PrepareTables(block, dither, mapping != kBlackWhiteDither, 5, 5);
  RECT r;
  store.OutputRect(&r);
  int y = r.top;
  for (auto _ : state) {
    store.GetRow(0, static_cast<int16_t>(y), RowBuffer, kRow);
    gDisplayMapper->MapRow(RowBuffer, kRow, bpp);
    benchmark::DoNotOptimize(RowBuffer[0]);
    y = y == r.bottom ? r.top : y + 1;
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_FetchAndMap)
    ->ArgNames({"mapping", "bpp"})
    ->Args({kPassThrough, 1})
    ->Args({kToning, 3})
    ->Args({kColourDither, 3})
    ->Args({kColourDither, 1})
    ->Args({kBlackWhiteDither, 3})
    ->Args({kBlackWhiteDither, 1});

enum DrawPath { kFixedLimits, kNearestFull, kAreaFull };

// The photo is decoded once into the store as the show would for a 1920 x
// 1080 screen, then each drawing lays it out (1621 x 1081 in a 1921 x 1081
// area) and fetches and maps every row as for a 24-bit screen. kFixedLimits:
// FullResolution 0, stored 750 x 500 and enlarged; kNearestFull: the
// FullResolution store (2250 x 1500) sampled nearest; kAreaFull: the same
// store area-filtered. Turned a quarter (Rotate 3, as a portrait photo is
// stood up), the store keeps 3000 x 2000 and 720 x 1081 are shown.
void BM_Draw24MegapixelPhoto(benchmark::State& state) {
  Engine engine;
  const auto path = static_cast<DrawPath>(state.range(0));
  const auto rotate = static_cast<int16_t>(state.range(1));
  PictureStore& store = *gPictureStore;
  static const std::string photo = BenchPhotoJpeg(6000, 4000);
  Settings s{};
  s.JPEGMaximizeColors = 1;
  store.fit = FitTarget{static_cast<int16_t>(path != kFixedLimits), 1921, 1081, rotate};
  FILE* f = fopen(photo.c_str(), "rb");
  DecodeJpeg(f, &store, nullptr, &s, photo.c_str());
  fclose(f);
  store.fit.fullResolution = path == kAreaFull;
  store.Layout(1921, 1081, 96, 96, rotate, 1, 1, 0);
  PaletteBlock block;
  store.RankedPalette(&block);
  gDisplayMapper->PrepareTables(block, 0, 1, 5, 5);
  RECT r;
  store.OutputRect(&r);
  const auto width = static_cast<int16_t>(r.right - r.left + 1);
  for (auto _ : state) {
    store.Layout(1921, 1081, 96, 96, rotate, 1, 1, 0);
    for (int y = r.top; y <= r.bottom; ++y) {
      store.GetRow(static_cast<int16_t>(r.left), static_cast<int16_t>(y), RowBuffer, width);
      gDisplayMapper->MapRow(RowBuffer, width, 3);
    }
    benchmark::DoNotOptimize(RowBuffer[0]);
  }
  state.SetLabel(std::to_string(store.width) + " x " + std::to_string(store.height) + " stored, " +
                 std::to_string(width) + " x " + std::to_string(r.bottom - r.top + 1) + " shown");
}
BENCHMARK(BM_Draw24MegapixelPhoto)
    ->ArgNames({"path", "rotate"})
    ->ArgsProduct({{kFixedLimits, kNearestFull, kAreaFull}, {0, 3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
