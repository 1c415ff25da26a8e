// The cross-fade under clocks the test moves: how long a fade takes whether
// the host shows frames fast or slowly, how often frames come, the delay
// counted from the fade's end, input during a fade, the mix at half time,
// and the displays of 1, 4 and 8 bits, where nothing fades.
#include <algorithm>

#include "show/effects/ken_burns.h"
#include "show/effects/transition.h"
#include "show_fixture.h"

namespace {

int64_t gMonoNow = 50000;
int64_t MonoClock() { return gMonoNow; }

class FadeTest : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    gMonoNow = 50000;
    SetMonotonicClockSource(&MonoClock);
  }
  void TearDown() override {
    DropFade();
    FreeFadeFrames();
    SetMonotonicClockSource(nullptr);
    ShowTest::TearDown();
  }

  // Two pictures: a red-to-green ramp across, then a blue-to-white ramp down.
  void WriteTwoPictures() {
    WriteRampBmp(pictures / "a.bmp", true);
    WriteRampBmp(pictures / "b.bmp", false);
  }
  static void WriteRampBmp(const std::filesystem::path& path, bool across) {
    WriteSolidBmp(path, 64, 48, 0, 0, 0);
    // Overwrite the pixels with a ramp (rows bottom-up, 64 * 3 = 192 bytes each).
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint8_t bgr[3] = {uint8_t(across ? 0 : 255 - 5 * y), uint8_t(across ? 4 * x : 5 * y),
                                uint8_t(across ? 255 - 4 * x : 5 * y)};
        f.seekp(54 + y * 192 + x * 3);
        f.write(reinterpret_cast<const char*>(bgr), 3);
      }
  }
};

struct HostPace {
  const char* name;
  int presentMs;  // how long the host takes to show a frame
};

class FadePaceTest : public FadeTest, public ::testing::WithParamInterface<HostPace> {};

// Ticks come every millisecond; each frame shown costs the host presentMs.
TEST_P(FadePaceTest, FadeTakesTransitionTimeAndFramesComeAtMostSixtyASecond) {
  const int presentMs = GetParam().presentMs;
  WriteTwoPictures();
  WriteIni("DelayTime=0\r\nAutoScale=1\r\nTransition=1\r\nTransitionTime=1000\r\nFullResolution=0\r\n");
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  const int pictures0 = HeadlessPresentCount(), frames0 = HeadlessInterimPresentCount();
  const int64_t start = gMonoNow;
  std::vector<int64_t> frameTimes;
  int64_t end = -1;
  w.ShowTick();  // draws a into the fade's frame and shows the first frame
  ASSERT_TRUE(FadeRunning());
  frameTimes.push_back(gMonoNow);
  gMonoNow += presentMs;
  for (int i = 0; i < 20000 && end < 0; ++i) {
    const int before = HeadlessInterimPresentCount() + HeadlessPresentCount();
    const int64_t now = gMonoNow;
    w.ShowTick();
    if (HeadlessPresentCount() > pictures0) end = now;
    else if (HeadlessInterimPresentCount() + HeadlessPresentCount() > before) frameTimes.push_back(now);
    gMonoNow += HeadlessInterimPresentCount() + HeadlessPresentCount() > before ? presentMs : 1;
    if (end < 0) {
      EXPECT_TRUE(FadeRunning());
    }
  }
  ASSERT_GE(end, 0) << "the fade never ended";
  EXPECT_FALSE(FadeRunning());
  EXPECT_GE(end - start, 1000);
  EXPECT_LE(end - start, 1000 + std::max(presentMs, kFadeFrameMilliseconds) + 1);
  for (size_t i = 1; i < frameTimes.size(); ++i) EXPECT_GE(frameTimes[i] - frameTimes[i - 1], kFadeFrameMilliseconds);
  // As many frames as the pace allows: none skipped while the host keeps up.
  const int64_t step = std::max(presentMs, kFadeFrameMilliseconds);
  EXPECT_GE(int64_t(frameTimes.size()), 1000 / (step + 1));
  EXPECT_EQ(HeadlessInterimPresentCount() - frames0, int(frameTimes.size()));
  EXPECT_EQ(HeadlessPresentCount() - pictures0, 1);
  // A still picture again: the wait is for the next second, not for frames.
  EXPECT_EQ(w.FrameDueMilliseconds(), -1);
}

INSTANTIATE_TEST_SUITE_P(Hosts, FadePaceTest,
                         ::testing::Values(HostPace{"instant", 0}, HostPace{"fast", 5}, HostPace{"vsync", 16},
                                           HostPace{"slow", 90}, HostPace{"very_slow", 400}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FadeTest, HalfWayEachPixelIsTheMeanOfTheTwoPictures) {
  WriteTwoPictures();
  WriteIni("DelayTime=0\r\nAutoScale=1\r\nTransition=1\r\nTransitionTime=1000\r\nFullResolution=0\r\n");
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  w.ShowTick();
  gMonoNow += 1000;
  w.ShowTick();  // a stands whole
  ASSERT_FALSE(FadeRunning());
  const std::vector<uint8_t> first = DisplayToRgb();
  w.ShowTick();  // b begins: the first frame is a, unchanged
  ASSERT_TRUE(FadeRunning());
  EXPECT_EQ(DisplayToRgb(), first);
  gMonoNow += 500;
  w.ShowTick();
  const std::vector<uint8_t> half = DisplayToRgb();
  gMonoNow += 500;
  w.ShowTick();
  ASSERT_FALSE(FadeRunning());
  const std::vector<uint8_t> second = DisplayToRgb();
  ASSERT_NE(first, second);
  int worst = 0;
  for (size_t i = 0; i < half.size(); ++i)
    worst = std::max(worst, std::abs(2 * int(half[i]) - int(first[i]) - int(second[i])));
  EXPECT_LE(worst, 2) << "a pixel strays more than 1 from the mean";
}

TEST_F(FadeTest, DelayCountsFromTheEndOfTheFade) {
  WriteTwoPictures();
  WriteIni("DelayTime=2\r\nAutoScale=1\r\nTransition=1\r\nTransitionTime=3000\r\nFullResolution=0\r\n");
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  const int base = HeadlessPresentCount();
  w.ShowTick();
  EXPECT_EQ(w.DueSecond(), 0);  // no waiting for seconds while frames are due
  EXPECT_EQ(gPictureStore->width, 64);
  for (int s = 1; s <= 3; ++s) {  // the calendar clock moves with the fade
    gMonoNow += 1000;
    gTestNow = 1000 + s;
    w.ShowTick();
  }
  ASSERT_FALSE(FadeRunning());
  EXPECT_EQ(HeadlessPresentCount(), base + 1);
  EXPECT_EQ(LastShownTime, 1003);
  const int frames = HeadlessInterimPresentCount();
  gTestNow = 1004;
  w.ShowTick();
  EXPECT_EQ(HeadlessInterimPresentCount(), frames);
  EXPECT_EQ(w.DueSecond(), 1005);
  gTestNow = 1005;
  w.ShowTick();
  EXPECT_EQ(HeadlessInterimPresentCount(), frames + 1);  // b's fade began
  EXPECT_TRUE(FadeRunning());
}

TEST_F(FadeTest, InputDuringTheFadeEndsTheShowAtOnce) {
  WriteTwoPictures();
  WriteIni("DelayTime=0\r\nAutoScale=1\r\nTransition=1\r\nTransitionTime=2000\r\nFullResolution=0\r\n");
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  const int base = HeadlessPresentCount();
  w.ShowTick();
  gMonoNow += 100;
  w.ShowTick();
  ASSERT_TRUE(FadeRunning());
  const int frames = HeadlessInterimPresentCount();
  InjectKey('A', 'a');
  gMonoNow += 100;
  w.ShowTick();
  EXPECT_FALSE(FadeRunning());
  EXPECT_EQ(HeadlessInterimPresentCount(), frames + 1);  // the frame drawn, then no more
  EXPECT_EQ(HeadlessPresentCount(), base);               // the picture never stood whole
  EXPECT_EQ(w.FrameDueMilliseconds(), -1);
  MSG m;
  bool closeQueued = false;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) closeQueued |= m.message == WM_CLOSE;
  EXPECT_TRUE(closeQueued);
}

// The message loop waits for the next frame, not for the next second; input
// ends that wait at once.
TEST_F(FadeTest, FrameWaitIsShortAndInputEndsIt) {
  WriteTwoPictures();
  WriteIni("DelayTime=5\r\nAutoScale=1\r\nTransition=1\r\nTransitionTime=1000\r\nFullResolution=0\r\n");
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  w.ShowTick();
  EXPECT_EQ(w.FrameDueMilliseconds(), kFadeFrameMilliseconds);
  gMonoNow += 10;
  EXPECT_EQ(w.FrameDueMilliseconds(), kFadeFrameMilliseconds - 10);
  gMonoNow += 10;
  EXPECT_EQ(w.FrameDueMilliseconds(), 0);
  InjectKey('A', 'a');
  EXPECT_TRUE(WaitMessageTimeout(5000));  // answers at once: input is waiting
}

struct DepthCase {
  const char* name;
  int depth;
};

class FadeDepthTest : public FadeTest, public ::testing::WithParamInterface<DepthCase> {};

// At 1, 4 and 8 bits the new settings change nothing: each picture is one
// present, drawn as without them.
TEST_P(FadeDepthTest, PaletteAndMonochromeDisplaysDrawAsBefore) {
  WriteTwoPictures();
  std::vector<std::vector<uint8_t>> screens[2];
  for (int on = 0; on < 2; ++on) {
    ConfigureDisplay(320, 240, GetParam().depth);
    WriteIni(std::string("DelayTime=0\r\nAutoScale=1\r\nFullResolution=0\r\n") +
             (on ? "Transition=1\r\nTransitionTime=1000\r\nCaption=3\r\nBackground=1\r\n" : ""));
    gPictureList.Clear();
    SaverWindow w(nullptr, "Pivora");
    ASSERT_TRUE(w.Create());
    w.Show(SW_SHOW);
    DrainQueue();
    const int base = HeadlessPresentCount(), frames = HeadlessInterimPresentCount();
    for (int i = 0; i < 2; ++i) {
      w.ShowTick();
      EXPECT_FALSE(FadeRunning());
      EXPECT_EQ(HeadlessPresentCount(), base + i + 1);
      screens[on].push_back(DisplayToRgb());
    }
    EXPECT_EQ(HeadlessInterimPresentCount(), frames);
  }
  EXPECT_EQ(screens[0], screens[1]);
}

INSTANTIATE_TEST_SUITE_P(Depths, FadeDepthTest,
                         ::testing::Values(DepthCase{"one_bit", 1}, DepthCase{"four_bits", 4},
                                           DepthCase{"eight_bits", 8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct ShapeCase {
  const char* name;
  int fittedWidth, fittedHeight, screenWidth, screenHeight;
  bool acrossHeld, downHeld;  // the moves a portrait on a landscape screen (or the reverse) never makes
};

class KenBurnsBoundTest : public ::testing::TestWithParam<ShapeCase> {};

// Every direction, from start to end: the zoom grows from 100% to 115%, each
// side loses at most 15% of the enlarged picture, and a picture across the
// screen's shape moves only along its long side.
TEST_P(KenBurnsBoundTest, CropsAtMostFifteenPercentOfEachSide) {
  const ShapeCase& c = GetParam();
  for (int direction = 0; direction < 8; ++direction) {
    SCOPED_TRACE("direction " + std::to_string(direction));
    int lastZoom = 0;
    for (int64_t gone = 0; gone <= 10000; gone += 500) {
      const KenBurnsView v = KenBurnsViewAt(c.fittedWidth, c.fittedHeight, c.screenWidth, c.screenHeight, direction,
                                            gone, 10000);
      ASSERT_GE(v.zoom, lastZoom);
      lastZoom = v.zoom;
      ASSERT_GE(v.zoom, 1000);
      ASSERT_LE(v.zoom, kKenBurnsMaxZoom);
      for (auto [side, place] : {std::pair{c.fittedWidth, v.placeX}, std::pair{c.fittedHeight, v.placeY}}) {
        const double enlarged = double(side) * v.zoom / 1000, range = enlarged - side;
        ASSERT_GE(place, 0);
        ASSERT_LE(place, 1000);
        EXPECT_LE(range * place / 1000 / enlarged, 0.15);
        EXPECT_LE(range * (1000 - place) / 1000 / enlarged, 0.15);
      }
      if (c.acrossHeld) {
        EXPECT_EQ(v.placeX, 500);
      }
      if (c.downHeld) {
        EXPECT_EQ(v.placeY, 500);
      }
    }
    EXPECT_EQ(lastZoom, kKenBurnsMaxZoom);
    EXPECT_EQ(KenBurnsViewAt(c.fittedWidth, c.fittedHeight, c.screenWidth, c.screenHeight, direction, 0, 10000).zoom,
              1000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, KenBurnsBoundTest,
    ::testing::Values(ShapeCase{"landscape_on_landscape", 1920, 1080, 1920, 1080, false, false},
                      ShapeCase{"portrait_on_landscape", 608, 1080, 1920, 1080, true, false},
                      ShapeCase{"landscape_on_portrait", 1080, 720, 1080, 1920, false, true},
                      ShapeCase{"portrait_on_portrait", 1080, 1440, 1080, 1920, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture moves at most 30 frames a second for its whole time, the store
// keeping it; the next one is decoded and shown when the time is up.
TEST_F(FadeTest, KenBurnsMovesThePictureUntilItsTimeIsUp) {
  WriteTwoPictures();
  WriteIni("DelayTime=2\r\nAutoScale=1\r\nTransition=2\r\nTransitionTime=0\r\nFullResolution=1\r\n");
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  const int base = HeadlessPresentCount();
  w.ShowTick();
  ASSERT_EQ(HeadlessPresentCount(), base + 1);
  const std::vector<uint8_t> still = DisplayToRgb();
  // a ramps across its rows, b down its columns.
  auto storeHoldsA = [] { return gPictureStore->rows[0][1] != gPictureStore->rows[0][3 * 63 + 1]; };  // green
  EXPECT_TRUE(storeHoldsA());
  int frames = HeadlessInterimPresentCount(), drawn = 0;
  int64_t last = -1000;
  for (int i = 0; i < 200; ++i) {  // two seconds in steps of 10 ms
    gMonoNow += 10;
    w.ShowTick();
    if (HeadlessInterimPresentCount() > frames) {
      EXPECT_GE(gMonoNow - last, kKenBurnsFrameMilliseconds);
      last = gMonoNow;
      frames = HeadlessInterimPresentCount();
      ++drawn;
    }
  }
  EXPECT_GE(drawn, 2000 / 40);
  EXPECT_LE(drawn, 2000 / kKenBurnsFrameMilliseconds + 1);
  EXPECT_NE(DisplayToRgb(), still);  // zoomed in by the end
  EXPECT_EQ(HeadlessPresentCount(), base + 1);
  gTestNow += 2;
  w.ShowTick();
  EXPECT_EQ(HeadlessPresentCount(), base + 2);  // b, decoded only now
  EXPECT_FALSE(storeHoldsA());
  EXPECT_TRUE(KenBurnsRunning());
}

}  // namespace
