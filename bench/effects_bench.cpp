// The show's effects at 1920 x 1080 and 3840 x 2160 (24 bits): one frame of
// a cross-fade (two screen frames mixed into the display) and the blurred
// fill of one picture, beside the yardstick of one plain copy of a screen
// frame onto the display (BitBlt, what showing a still frame costs).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "picture/blur.h"
#include "platform/gdi/display.h"
#include "platform/windows.h"

namespace {

struct Frames {
  HDC screen, a, b;
  HBITMAP bitmapA, bitmapB;
  Frames(int w, int h) {
    ConfigureDisplay(w, h, 24);
    screen = GetDC(nullptr);
    a = CreateCompatibleDC(screen);
    b = CreateCompatibleDC(screen);
    bitmapA = CreateCompatibleBitmap(screen, w, h);
    bitmapB = CreateCompatibleBitmap(screen, w, h);
    std::vector<uint8_t> bits(size_t(w) * size_t(h) * 3 + size_t(h) * 2);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 7);
    SetBitmapBits(bitmapA, DWORD(bits.size()), bits.data());
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 13 + 5);
    SetBitmapBits(bitmapB, DWORD(bits.size()), bits.data());
    SelectObject(a, bitmapA);
    SelectObject(b, bitmapB);
  }
  ~Frames() {
    DeleteDC(a);
    DeleteDC(b);
    DeleteObject(bitmapA);
    DeleteObject(bitmapB);
    ReleaseDC(nullptr, screen);
  }
};

void Sizes(benchmark::internal::Benchmark* b) { b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond); }

void BM_CrossFadeFrame(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Frames f(w, h);
  int weight = 0;
  for (auto _ : state) {
    CrossFadeBlt(f.screen, 0, 0, w, h, f.a, f.b, weight);
    weight = (weight + 5) % 257;
  }
}
BENCHMARK(BM_CrossFadeFrame)->Apply(Sizes);

// Yardstick: one screen frame copied onto the display.
void BM_CopyFrame(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Frames f(w, h);
  for (auto _ : state) BitBlt(f.screen, 0, 0, w, h, f.a, 0, 0, SRCCOPY);
}
BENCHMARK(BM_CopyFrame)->Apply(Sizes);

struct Source {
  int width;
  std::vector<uint8_t> pixels;
};
void SourceRow(void* context, int y, uint8_t* bgr) {
  const auto* s = static_cast<const Source*>(context);
  const uint8_t* row = &s->pixels[size_t(y) * size_t(s->width) * 3];
  std::copy(row, row + size_t(s->width) * 3, bgr);
}

// A portrait fitted to the screen's height (608 x 1080 at 1080p) spread
// behind it; the rows come from memory, as the store's would.
void BM_BlurredFill(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Source s{h * 9 / 16, {}};
  s.pixels.resize(size_t(s.width) * size_t(h) * 3);
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = uint8_t(i * 31 / 7);
  BlurredFill fill;
  for (auto _ : state) MakeBlurredFill(s.width, h, &SourceRow, &s, w, h, &fill);
}
BENCHMARK(BM_BlurredFill)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
