// Frames of the moving picture from its level against the same frames
// fetched from the store through its area filter (as every frame was before
// the level, and as the first one still is): close in value (a PSNR floor)
// and as sharp (the mean step between neighbouring pixels), across the
// motion, on a photo-like picture with fine detail and hard edges.
#include <cmath>
#include <fstream>

#include "picture/picture_store.h"
#include "show/effects/ken_burns.h"
#include "show_fixture.h"

namespace {

int64_t gFrameClock = 0;
int64_t FrameClock() { return gFrameClock; }

// Bilinear from a level 15% larger than the largest frame against the area
// filter of a store twice the screen: 35 dB is where a fetch that mixed the
// wrong pixels (a row or column off, a wrong weight) would already fall.
constexpr double kPsnrFloor = 35.0;
constexpr double kSharpnessFloor = 0.9;  // of the store frame's mean step

// 24-bit BMP, w x h: ramps, fine waves and a few hard-edged blocks.
void WritePhotoBmp(const std::filesystem::path& path, int w, int h) {
  const int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> f(54 + size_t(stride) * h, 0);
  auto put = [&f](int at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put(2, uint32_t(f.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(w), 4), put(22, uint32_t(h), 4);
  put(26, 1, 2), put(28, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f[54 + size_t(h - 1 - y) * stride + size_t(x) * 3];
      const double wave = 60 * std::sin(x / 9.0) * std::cos(y / 13.0);
      const bool block = (x / 90 + y / 70) % 3 == 0;
      p[0] = uint8_t(std::clamp(40 + 150.0 * x / w + wave, 0.0, 255.0));
      p[1] = uint8_t(std::clamp(200 - 150.0 * y / h - wave, 0.0, 255.0));
      p[2] = uint8_t(block ? 230 : std::clamp(90 + wave, 0.0, 255.0));
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

class KenBurnsFramesTest : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    ConfigureDisplay(kWidth, kHeight, 24);
    SetMonotonicClockSource(&FrameClock);
  }
  void TearDown() override {
    UseKenBurnsLevel(true);
    SetMonotonicClockSource(nullptr);
    ShowTest::TearDown();
  }
  // The screens at each time of the motion (ms from its start).
  std::vector<std::vector<uint8_t>> Frames(bool fromLevel, const std::vector<int>& times) {
    UseKenBurnsLevel(fromLevel);
    gFrameClock = 100000;
    std::vector<std::vector<uint8_t>> screens;
    SaverWindow w(nullptr, "Pivora");
    EXPECT_TRUE(w.Create());
    w.Show(SW_SHOW);
    DrainQueue();
    w.ShowTick();  // drawn whole, the motion started at 100000
    EXPECT_TRUE(KenBurnsRunning());
    HDC dc = GetDC(w.HWindow);
    for (int t : times) {
      gFrameClock = 100000 + t;
      EXPECT_TRUE(DrawKenBurnsFrame(dc));
      screens.push_back(DisplayToRgb());
    }
    ReleaseDC(w.HWindow, dc);
    StopKenBurns();
    return screens;
  }
  static constexpr int kWidth = 640, kHeight = 360;
};

// Over the middle three quarters of the columns (the 3:2 picture fills
// 540 of the 640), every row.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height) {
  double sum = 0;
  int64_t n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = width / 8; x < width * 7 / 8; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t i = (size_t(y) * width + x) * 3 + c;
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++n;
      }
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

double MeanStep(const std::vector<uint8_t>& a, int width, int height) {
  double sum = 0;
  for (int y = 0; y < height; ++y)
    for (int x = width / 8; x + 1 < width * 7 / 8; ++x)
      for (int c = 0; c < 3; ++c) sum += std::abs(int(a[(size_t(y) * width + x + 1) * 3 + c]) - int(a[(size_t(y) * width + x) * 3 + c]));
  return sum;
}

TEST_F(KenBurnsFramesTest, FramesFromTheLevelMatchFramesFromTheStore) {
  WritePhotoBmp(pictures / "photo.bmp", 1500, 1000);
  WriteIni("DelayTime=10\r\nAutoScale=1\r\nTransition=2\r\nTransitionTime=0\r\nFullResolution=1\r\n");
  const std::vector<int> times = {34, 1000, 2500, 5000, 7777, 9966, 10000};
  const auto level = Frames(true, times);
  const auto store = Frames(false, times);
  ASSERT_EQ(level.size(), times.size());
  ASSERT_EQ(store.size(), times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    SCOPED_TRACE("at " + std::to_string(times[i]) + " ms");
    const double psnr = Psnr(level[i], store[i], kWidth, kHeight);
    std::printf("  at %5d ms: PSNR %.1f dB, sharpness %.3f of the store frame's\n", times[i], psnr,
                MeanStep(level[i], kWidth, kHeight) / MeanStep(store[i], kWidth, kHeight));
    EXPECT_GE(psnr, kPsnrFloor);
    EXPECT_GE(MeanStep(level[i], kWidth, kHeight), kSharpnessFloor * MeanStep(store[i], kWidth, kHeight));
  }
  // At the end the level is the frame itself: the same pixels.
  EXPECT_EQ(level.back(), store.back());
}

}  // namespace
