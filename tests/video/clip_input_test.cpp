// Input while a clip plays ends the show as it does during a still: the tick
// that sees it asks the window to close and draws no further frame, and the
// window's end stops the clip's worker.
#include <cstdlib>
#include <string>

#include "show/clip_show.h"
#include "show/show_fixture.h"

namespace {

int64_t gMono = 10000;
int64_t MonoClock() { return gMono; }

class ClipInputTest : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=320x240:r=25:d=5 "
                                "-c:v libx264 -pix_fmt yuv420p '" + (pictures / "clip.mp4").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    SetMonotonicClockSource(&MonoClock);
  }
  void TearDown() override {
    SetMonotonicClockSource(nullptr);
    ShowTest::TearDown();
  }
};

TEST_F(ClipInputTest, InputDuringAClipEndsTheShowAtOnce) {
  WriteIni("DelayTime=0\r\nVideos=1\r\n");
  {
    SaverWindow w(nullptr, "Pivora");
    ASSERT_TRUE(w.Create());
    w.Show(SW_SHOW);
    DrainQueue();
    const int wholes = HeadlessPresentCount();
    // The walk beside the show hands over the clip; its first frame then shows.
    for (int i = 0; i < 2000 && !ClipPlaying(); ++i) {
      w.ShowTick();
      WaitMessageTimeout(1);
    }
    ASSERT_TRUE(ClipPlaying());
    // Frames follow as the clock moves, each once the worker has it.
    const int before = HeadlessInterimPresentCount();
    for (int i = 0; i < 2000 && HeadlessInterimPresentCount() < before + 3; ++i) {
      if (!ClipFrameReady()) {
        WaitMessageTimeout(1);
        continue;
      }
      gMono += 40;
      w.ShowTick();
    }
    ASSERT_GE(HeadlessInterimPresentCount(), before + 3);
    const int frames = HeadlessInterimPresentCount();
    InjectKey('A', 'a');
    gMono += 40;
    w.ShowTick();
    EXPECT_EQ(HeadlessInterimPresentCount(), frames);  // no frame after the input
    MSG m;
    bool closeQueued = false;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) closeQueued |= m.message == WM_CLOSE;
    EXPECT_TRUE(closeQueued);
    EXPECT_EQ(HeadlessPresentCount(), wholes);  // the clip never stood whole
  }
  EXPECT_FALSE(ClipPlaying());  // the window's end stopped it
}

// A clip stands for its own length instead of DelayTime: once it has
// played, the next picture is due at once.
TEST_F(ClipInputTest, ClipStandsForItsLengthNotDelayTime) {
  WriteSolidBmp(pictures / "z.bmp", 64, 48, 255, 0, 255);
  WriteIni("DelayTime=30\r\nVideos=1\r\nVideoSeconds=1\r\n");
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  for (int i = 0; i < 2000 && !ClipPlaying(); ++i) {
    w.ShowTick();
    WaitMessageTimeout(1);
  }
  ASSERT_TRUE(ClipPlaying());
  const int wholes = HeadlessPresentCount();
  for (int i = 0; i < 5000 && ClipPlaying(); ++i) {
    if (!ClipFrameReady()) WaitMessageTimeout(1);
    gMono += 40;
    w.ShowTick();
  }
  ASSERT_FALSE(ClipPlaying());
  EXPECT_EQ(HeadlessPresentCount(), wholes + 1);  // the clip's end stood as the picture
  EXPECT_EQ(LastShownTime, gTestNow);
  EXPECT_EQ(w.DueSecond(), gTestNow);  // not 30 seconds on
  w.ShowTick();
  EXPECT_EQ(HeadlessPresentCount(), wholes + 2);  // the still, at once
  EXPECT_EQ(PixelAt(160, 120), 0xFF00FFu);
}

}  // namespace
