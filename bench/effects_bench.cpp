// The show's effects at 1920 x 1080 and 3840 x 2160 (24 bits): one frame of
// a cross-fade (two screen frames mixed into the display), one Ken Burns
// frame of a photo kept at full resolution, and the blurred fill of one
// picture, beside the yardstick of one plain copy of a screen frame onto the
// display (BitBlt, what showing a still frame costs).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "decode/decode.h"
#include "picture/blur.h"
#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "platform/backends/backends.h"
#include "platform/gdi/display.h"
#include "platform/system.h"
#include "platform/windows.h"
#include "settings/settings.h"
#include "shell/program.h"
#include "show/effects/ken_burns.h"
#include "show/saver_window.h"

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

int64_t gBenchClock = 0;
int64_t BenchClock() { return gBenchClock; }

// A 3:2 photo-like 24-bit BMP, 1.25 times the screen's width.
void WriteRampBmp(const std::filesystem::path& path, int w, int h) {
  const int stride = (w * 3 + 3) & ~3;
  const uint32_t size = 54 + uint32_t(stride) * uint32_t(h);
  std::vector<uint8_t> f(size, 0);
  auto put = [&f](int at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(w), 4), put(22, uint32_t(h), 4);
  put(26, 1, 2), put(28, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f[54 + size_t(y) * stride + size_t(x) * 3];
      p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = uint8_t((x ^ y) & 255);
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

// Frames of the moving picture, 34 ms apart on its clock (so each one laid
// out anew), the picture kept at full resolution and shrunk by the area
// filter into each frame.
void BM_KenBurnsFrame(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  ConfigureDisplay(w, h, 24);
  char pattern[] = "/tmp/pivora-effects-bench-XXXXXX";
  const std::filesystem::path home = mkdtemp(pattern);
  setenv("PIVORA_HOME", home.c_str(), 1);
  std::ofstream(home / "REG.DAT") << "PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n";
  std::ofstream(home / "Pivora.INI") << "[Pivora]\r\nRootDirectory=" << home.string()
                                     << "\r\nDelayTime=10\r\nAutoScale=1\r\nFullResolution=1\r\nTransition=2\r\nTransitionTime=0\r\n";
  WriteRampBmp(home / "photo.bmp", w * 5 / 4, w * 5 / 6);
  SetFreeSpaceOverride(1u << 30);
  BuildErrorShares();
  SetUpRowBitmapInfo();
  InstallHost(HeadlessHost());
  LoadSettings("Pivora", &gSettings);
  gPictureStore = PictureStore::Create();
  gDisplayMapper = DisplayMapper::Create();
  SetMonotonicClockSource(&BenchClock);
  {
    SaverWindow window(nullptr, "Pivora");
    window.Create();
    window.ShowTick();  // the photo drawn whole at once (no fade), its motion started
    HDC dc = GetDC(window.HWindow);
    for (auto _ : state) {
      gBenchClock += kKenBurnsFrameMilliseconds;  // each frame a new zoom, as at 30 a second
      DrawKenBurnsFrame(dc);
    }
    ReleaseDC(nullptr, dc);
    state.SetLabel(KenBurnsRunning() ? "moving" : "NOT MOVING");
  }
  SetMonotonicClockSource(nullptr);
  DisplayMapper::Destroy(gDisplayMapper);
  PictureStore::Destroy(gPictureStore);
  ResetWindowLayer();
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_KenBurnsFrame)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
