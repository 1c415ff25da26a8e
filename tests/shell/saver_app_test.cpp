// The saver application: the main-window hook per run mode, the show tick
// on every 101st idle pass (at once when the tick would act), and a whole run
// ended by input.
#include "platform/system.h"
#include "shell_fixture.h"

namespace {

int ticksOfLastWindow = 0;  // outlives the window, which the run deletes

class CountingWindow : public SaverShellWindow {
 public:
  CountingWindow() : SaverShellWindow(nullptr, "") {}
  void ShowTick() override {
    ++ticks;
    ticksOfLastWindow = ticks;
    if (ticks == 2) InjectKey('A', 'a');  // ends the saver on the next pass
  }
  int ticks = 0;
};

class CountingApp : public SaverShellApp {
 public:
  explicit CountingApp(const char* cmdLine) : SaverShellApp("ScreenSaver.Pivora", nullptr, nullptr, cmdLine, SW_SHOW) {}
  void CreateShowWindow() override {
    window = new CountingWindow;
    ShowWnd = window;
    IdleCount = 0;
  }
  CountingWindow* window = nullptr;
};

int32_t gNow = 0;
int32_t TestClock() { return gNow; }

// A window whose tick is due at a set second, or whose frames are due in a
// set number of milliseconds.
class DueWindow : public CountingWindow {
 public:
  int32_t DueSecond() override { return due; }
  int FrameDueMilliseconds() override { return frameDue; }
  int32_t due = 0;
  int frameDue = -1;
};

struct DueCase {
  const char* name;
  int32_t due;      // DueSecond's answer; the clock stands at 1000
  int frameDue;     // FrameDueMilliseconds' answer
  int firstTickOn;  // the idle pass of the first tick
};

class DueApp : public SaverShellApp {
 public:
  explicit DueApp(const DueCase& c) : SaverShellApp("ScreenSaver.Pivora", nullptr, nullptr, "/s", SW_SHOW), c_(c) {}
  void CreateShowWindow() override {
    window = new DueWindow;
    window->due = c_.due;
    window->frameDue = c_.frameDue;
    ShowWnd = window;
    IdleCount = 0;
  }
  DueWindow* window = nullptr;

 private:
  DueCase c_;
};

}  // namespace

using SaverAppTest = ShellTest;

class TickDueTest : public ShellTest, public ::testing::WithParamInterface<DueCase> {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    gNow = 1000;
    SetClockSource(TestClock);
  }
  void TearDown() override {
    SetClockSource(nullptr);
    ShellTest::TearDown();
  }
};

// A tick that would act (its moment come, or a frame due now) is not kept
// waiting for the count; one that would only fail its clock test, or whose
// moment is unknown, comes on the 101st pass.
TEST_P(TickDueTest, FirstTickComesOnItsPass) {
  DueApp app(GetParam());
  app.InitMainWindow();
  ASSERT_NE(app.window, nullptr);
  int pass = 0;
  while (app.window->ticks == 0 && pass < 200) {
    ++pass;
    app.IdleAction();
  }
  EXPECT_EQ(pass, GetParam().firstTickOn);
}

INSTANTIATE_TEST_SUITE_P(Moments, TickDueTest,
                         ::testing::Values(DueCase{"no_moment_known", 0, -1, 101},
                                           DueCase{"moment_come", 1000, -1, 1},
                                           DueCase{"moment_past", 990, -1, 1},
                                           DueCase{"moment_to_come", 1001, -1, 101},
                                           DueCase{"frame_due_now", 0, 0, 1},
                                           DueCase{"frame_due_later", 1000, 1, 101}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaverAppTest, FirstTickOnThe101stIdlePassThenEvery101) {
  CountingApp app("/s");
  app.InitMainWindow();
  ASSERT_EQ(app.Mode, RunMode::Show);
  ASSERT_EQ(app.MainWindow, app.window);
  for (int pass = 1; pass <= 100; ++pass) app.IdleAction();
  EXPECT_EQ(app.window->ticks, 0);
  app.IdleAction();
  EXPECT_EQ(app.window->ticks, 1);
  for (int pass = 1; pass <= 100; ++pass) app.IdleAction();
  EXPECT_EQ(app.window->ticks, 1);
  app.IdleAction();
  EXPECT_EQ(app.window->ticks, 2);
}

TEST_F(SaverAppTest, ConfigureModeNeverTicksAndHasNoMainWindow) {
  CountingApp app("/c");
  app.InitMainWindow();
  EXPECT_EQ(app.Mode, RunMode::Configure);
  EXPECT_EQ(app.MainWindow, nullptr);
  EXPECT_EQ(app.window, nullptr);
  for (int pass = 0; pass < 300; ++pass) app.IdleAction();
  app.Run();
  EXPECT_EQ(app.Status, EM_INVALIDMAINWINDOW);
}

TEST_F(SaverAppTest, AWholeShowEndsOnAKeyAndGivesTheCursorBack) {
  ticksOfLastWindow = 0;
  CountingApp app("/s");
  app.Run();
  EXPECT_EQ(app.Status, 0);
  EXPECT_EQ(ticksOfLastWindow, 2);
  EXPECT_EQ(CursorDisplayCount(), 0);
  EXPECT_EQ(app.ShowWnd, nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(SaverAppTest, CloseRequestPostedBeforeTheWindowExistedReachesIt) {
  ticksOfLastWindow = 0;
  CountingApp app("/s");
  PostMessage(nullptr, WM_CLOSE, 0, 0);  // as a poll during the walk does
  app.Run();
  EXPECT_EQ(app.Status, 0);
  EXPECT_EQ(ticksOfLastWindow, 0);  // closed before the first tick
}
