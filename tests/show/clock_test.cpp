// The clock under the test's clock: drawn in the top right corner over the
// picture, and at the next minute drawn again in its own box alone, the
// rest of the screen untouched and only that box presented.
#include <locale>

#include "show/effects/clock.h"
#include "show_fixture.h"

namespace {

// The local time zone is UTC while one lives; the one before comes back.
class UtcZone {
 public:
  UtcZone() {
    const char* before = getenv("TZ");
    had_ = before != nullptr;
    if (had_) before_ = before;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (had_) setenv("TZ", before_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string before_;
};

}  // namespace

TEST_F(ShowTest, ClockRedrawsOnlyItsOwnBoxWhenTheMinuteChanges) {
  WriteSolidBmp(pictures / "a.bmp", 40, 30, 40, 90, 200);
  WriteSolidBmp(pictures / "b.bmp", 40, 30, 40, 90, 200);
  WriteIni("DelayTime=30\r\nAutoScale=1\r\nClock=1\r\n");
  gTestNow = 10 * 3600 + 59 * 60 + 50;  // 10:59:50 UTC; the next picture is due at 11:00:20
  const UtcZone utc;
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  w.ShowTick();
  ASSERT_EQ(HeadlessPresentCount(), 1);
  const std::vector<uint8_t> before = DisplayToRgb();
  // The clock stands in the top right quarter: white pixels there, none elsewhere.
  const int width = TheDisplay().width, height = TheDisplay().height;
  int white = 0, whiteElsewhere = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &before[(static_cast<size_t>(y) * width + x) * 3];
      if (p[0] > 240 && p[1] > 240 && p[2] > 240) ++(x > width / 2 && y < height / 3 ? white : whiteElsewhere);
    }
  EXPECT_GT(white, 50);
  EXPECT_EQ(whiteElsewhere, 0);
  // The waiting show wakes at the minute, not before.
  EXPECT_EQ(w.DueSecond(), 11 * 3600);
  gTestNow = 11 * 3600 - 1;
  w.ShowTick();
  EXPECT_EQ(DisplayToRgb(), before);
  EXPECT_EQ(HeadlessInterimPresentCount(), 0);

  gTestNow = 11 * 3600 + 1;  // 11:00:01: a new minute, and a new hour moves the clock
  w.ShowTick();
  EXPECT_EQ(HeadlessPresentCount(), 1);  // no picture
  EXPECT_EQ(HeadlessInterimPresentCount(), 1);
  const RECT damage = HeadlessLastDamage();
  EXPECT_LT((damage.right - damage.left) * (damage.bottom - damage.top), width * height / 8);
  const std::vector<uint8_t> after = DisplayToRgb();
  int changed = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t at = (static_cast<size_t>(y) * width + x) * 3;
      if (before[at] == after[at] && before[at + 1] == after[at + 1] && before[at + 2] == after[at + 2]) continue;
      ++changed;
      EXPECT_TRUE(x >= damage.left && x < damage.right && y >= damage.top && y < damage.bottom)
          << "changed outside the clock's box at " << x << "," << y;
    }
  EXPECT_GT(changed, 20);
}

TEST(ClockTest, WritesTheLocalesTimeWithoutSecondsAndMovesEachHour) {
  const UtcZone utc;
  const int32_t at = 14 * 3600 + 5 * 60 + 42;
  EXPECT_EQ(ClockLines(1, at, std::locale::classic()), std::vector<std::string>{"14:05"});
  const std::vector<std::string> lines = ClockLines(2, at, std::locale::classic());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "01/01/70");
  EXPECT_TRUE(ClockLines(0, at, std::locale::classic()).empty());
  try {
    const std::locale us("en_US.UTF-8");
    EXPECT_EQ(ClockLines(1, at, us)[0], "02:05 PM");
  } catch (const std::runtime_error&) {
  }
  const POINT a = ClockDrift(at), b = ClockDrift(at + 3600);
  EXPECT_TRUE(a.x != b.x || a.y != b.y);
  EXPECT_LE(std::max(a.x, a.y), 9);
  const POINT later = ClockDrift(at + 50 * 60);  // 14:55: within the hour it stands still
  EXPECT_EQ(later.x, a.x);
  EXPECT_EQ(later.y, a.y);
}
