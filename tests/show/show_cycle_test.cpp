// The show cycle under a clock the test sets: the delay, the first tick,
// input cutting the rows short at the next row that is a multiple of 8, a
// device context that cannot be had, and the decode of the next picture.
#include <chrono>
#include <filesystem>
#include <fstream>

#include "show_fixture.h"

namespace {

const uint32_t kRed = 0xFF0000, kBlack = 0x000000;

struct DelayStep {
  int32_t clock;
  int drawnSoFar;
};
struct DelayCase {
  const char* name;
  const char* delayLine;
  std::vector<DelayStep> steps;
};

class DelayTest : public ShowTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayTest, DrawsOnlyOnceTheDelayHasPassedSinceTheLastDrawing) {
  // Two pictures: a single one is drawn only once.
  WriteSolidBmp(pictures / "a.bmp", 40, 30, 255, 0, 0);
  WriteSolidBmp(pictures / "b.bmp", 40, 30, 255, 0, 0);
  WriteIni(GetParam().delayLine);
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  const int base = HeadlessPresentCount();
  for (const DelayStep& step : GetParam().steps) {
    SCOPED_TRACE("clock " + std::to_string(step.clock));
    gTestNow = step.clock;
    w.ShowTick();
    EXPECT_EQ(HeadlessPresentCount() - base, step.drawnSoFar);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Delays, DelayTest,
    ::testing::Values(
        DelayCase{"first_tick_draws_at_once", "DelayTime=30\r\n", {{1000, 1}}},
        DelayCase{"five_seconds", "DelayTime=5\r\n", {{1000, 1}, {1004, 1}, {1005, 2}, {1009, 2}, {1010, 3}}},
        DelayCase{"zero_draws_on_every_tick", "DelayTime=0\r\n", {{1000, 1}, {1000, 2}, {1000, 3}}},
        DelayCase{"clock_set_back", "DelayTime=5\r\n", {{1000, 1}, {900, 1}, {1004, 1}, {1005, 2}}},
        DelayCase{"forty_five_gives_thirty", "DelayTime=45\r\n", {{1000, 1}, {1029, 1}, {1030, 2}}},
        DelayCase{"minus_two_gives_none", "DelayTime=-2\r\n", {{1000, 1}, {1000, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A 16-pixel-wide picture of height h at its own size on the 320 x 240
// screen (layout area 321 x 241) starts at x 152 and y (241 - h) / 2.
struct CutCase {
  const char* name;
  int height;
  int firstRow;
  int lastRow;  // the row after which input stops the drawing
};

class InputCutTest : public ShowTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(InputCutTest, StopsAfterTheNextRowThatIsAMultipleOfEight) {
  const CutCase& c = GetParam();
  // Two alike, so that the second tick draws again.
  WriteSolidBmp(pictures / "a.bmp", 16, c.height, 255, 0, 0);
  WriteSolidBmp(pictures / "b.bmp", 16, c.height, 255, 0, 0);
  WriteIni("DelayTime=0\r\nAutoScale=0\r\nWhiteBorder=0\r\n");
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  w.ShowTick();  // draws the whole picture
  ASSERT_EQ(PixelAt(160, c.firstRow + c.height - 1), kRed);
  InjectKey('A', 'a');
  w.ShowTick();
  EXPECT_EQ(PixelAt(160, c.firstRow - 1), kBlack);
  for (int y = c.firstRow; y <= c.lastRow; ++y) EXPECT_EQ(PixelAt(160, y), kRed) << "row " << y;
  EXPECT_EQ(PixelAt(160, c.lastRow + 1), kBlack);
  MSG m;
  bool closeQueued = false;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) closeQueued |= m.message == WM_CLOSE;
  EXPECT_TRUE(closeQueued);
}

INSTANTIATE_TEST_SUITE_P(Rows, InputCutTest,
                         ::testing::Values(CutCase{"row_37_stops_after_40", 167, 37, 40},
                                           CutCase{"row_44_stops_after_48", 153, 44, 48},
                                           CutCase{"row_48_stops_at_once", 145, 48, 48},
                                           CutCase{"row_40_stops_at_once", 161, 40, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// A show window whose device context can be refused, as a lost display does.
class RefusingDcWindow : public SaverWindow {
 public:
  using SaverWindow::SaverWindow;
  bool refuse = false;

 protected:
  HDC WindowDc() override { return refuse ? nullptr : SaverWindow::WindowDc(); }
};

TEST_F(ShowTest, FailedDeviceContextStillNotesTheTimeAndDecodesTheNext) {
  WriteSolidBmp(pictures / "a.bmp", 20, 10, 255, 0, 0);
  WriteSolidBmp(pictures / "b.bmp", 30, 12, 0, 0, 255);
  WriteIni("DelayTime=0\r\nAutoScale=0\r\n");
  RefusingDcWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  const int base = HeadlessPresentCount();
  w.refuse = true;
  gTestNow = 1234;
  w.ShowTick();
  EXPECT_EQ(HeadlessPresentCount(), base);
  EXPECT_EQ(PixelAt(160, 120), kBlack);
  EXPECT_EQ(LastShownTime, 1234);
  EXPECT_EQ(gPictureStore->width, 30);  // a was lost, b waits
  w.refuse = false;
  w.ShowTick();
  EXPECT_EQ(HeadlessPresentCount(), base + 1);
  EXPECT_EQ(PixelAt(160, 120), 0x0000FFu);
}

TEST_F(ShowTest, NextPictureIsDecodedWhileTheDrawnOneStaysOnScreen) {
  WriteSolidBmp(pictures / "a.bmp", 20, 10, 255, 0, 0);
  WriteSolidBmp(pictures / "b.bmp", 30, 12, 0, 0, 255);
  WriteIni("DelayTime=3\r\nAutoScale=0\r\n");
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  w.ShowTick();
  EXPECT_EQ(LastShownTime, 1000);
  EXPECT_EQ(PixelAt(160, 120), kRed);
  EXPECT_EQ(gPictureStore->width, 30);
  gTestNow = 1003;
  w.ShowTick();
  EXPECT_EQ(PixelAt(160, 120), 0x0000FFu);
  EXPECT_EQ(gPictureStore->width, 20);  // wrapped round to a
}

// One picture is drawn once and stays; it is read again only when its file
// changes (a new content under the old stamp is not looked at).
TEST_F(ShowTest, OnePictureIsDrawnOnceAndDecodedAgainOnlyWhenItsFileChanges) {
  const std::filesystem::path only = pictures / "a.bmp";
  WriteSolidBmp(only, 20, 10, 255, 0, 0);
  WriteIni("DelayTime=3\r\nAutoScale=0\r\n");
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  const int base = HeadlessPresentCount();
  w.ShowTick();
  EXPECT_EQ(HeadlessPresentCount(), base + 1);
  EXPECT_EQ(PixelAt(160, 120), kRed);
  EXPECT_EQ(w.DueSecond(), 1003);
  // Blue in place, with the old modification time: the same stamp.
  const auto stamped = std::filesystem::last_write_time(only);
  {
    const std::filesystem::path blue = home / "blue.bmp";
    WriteSolidBmp(blue, 20, 10, 0, 0, 255);
    std::ifstream in(blue, std::ios::binary);
    std::fstream out(only, std::ios::binary | std::ios::in | std::ios::out);
    out << in.rdbuf();
  }
  std::filesystem::last_write_time(only, stamped);
  for (int32_t now : {1003, 1006, 1030}) {
    gTestNow = now;
    w.ShowTick();
    EXPECT_EQ(HeadlessPresentCount(), base + 1) << now;
    EXPECT_EQ(PixelAt(160, 120), kRed) << now;
    EXPECT_EQ(w.DueSecond(), now + 3);
  }
  std::filesystem::last_write_time(only, stamped + std::chrono::seconds(5));
  gTestNow = 1033;
  w.ShowTick();
  EXPECT_EQ(HeadlessPresentCount(), base + 2);
  EXPECT_EQ(PixelAt(160, 120), 0x0000FFu);
}

}  // namespace
